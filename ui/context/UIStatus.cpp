// Status-bar messages of the current UI context.
#include "ui/context/UIStatus.h"

#include "ui/context/UIClock.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// Keeps the status message of the current context together with the one that replaces it on
// expiry. The setters build both messages with Message or DefaultFollowUp and pass them to Set,
// which stores the pair and logs the shown text. No timer runs: a timed message expires when
// UIGetStatusMessage is next called and finds its time used up.
constexpr size_t kHistorySize = 20;

UIStatusMessage Message(std::string text, int textColor, int backgroundColor, int fontStyle, double seconds)
{
    UIStatusMessage m;
    m.text = std::move(text);
    m.textColor = textColor;
    m.backgroundColor = backgroundColor;
    m.fontStyle = fontStyle;
    m.timeout = seconds;
    // Untimed messages skip the clock; UIGetStatusMessage reads startTime only when timeout is
    // above 0.
    m.startTime = seconds > 0.0 ? UINowNs() : 0;
    return m;
}

void Set(UIStatusMessage status, UIStatusMessage followUp)
{
    UILibCTX->status = std::move(status);
    UILibCTX->statusFollowUp = std::move(followUp);
    // The text is read back from the context because the parameter was moved from above.
    UIAddToStatusMessageHistory(UILibCTX->status.text);
}

UIStatusMessage DefaultFollowUp(std::string text)
{
    UIStatusMessage m;
    // An empty text leaves the "Ready" default of UIStatusMessage in place.
    if (!text.empty())
        m.text = std::move(text);
    return m;
}

} // namespace

void UISetStatusMessage(std::string text)
{
    const UIStatusMessage defaults;
    UISetFormattedStatusMessage(std::move(text), defaults.textColor, defaults.backgroundColor, defaults.fontStyle);
}

void UISetFormattedStatusMessage(std::string text, int textColor, int backgroundColor, int fontStyle)
{
    Set(Message(std::move(text), textColor, backgroundColor, fontStyle, -1.0), UIStatusMessage());
}

void UISetTimedStatusMessage(std::string text, double seconds, std::string followUp)
{
    const UIStatusMessage defaults;
    UISetFormattedTimedStatusMessage(std::move(text), defaults.textColor, defaults.backgroundColor,
                                     defaults.fontStyle, seconds, std::move(followUp));
}

void UISetFormattedTimedStatusMessage(std::string text, int textColor, int backgroundColor, int fontStyle,
                                      double seconds, std::string followUp)
{
    Set(Message(std::move(text), textColor, backgroundColor, fontStyle, seconds), DefaultFollowUp(std::move(followUp)));
}

void UISetFormattedTimedStatusMessage(std::string text, int textColor, int backgroundColor, int fontStyle,
                                      double seconds, std::string followUp, int followUpTextColor,
                                      int followUpBackgroundColor, int followUpFontStyle)
{
    Set(Message(std::move(text), textColor, backgroundColor, fontStyle, seconds),
        Message(std::move(followUp), followUpTextColor, followUpBackgroundColor, followUpFontStyle, -1.0));
}

const UIStatusMessage& UIGetStatusMessage()
{
    UIStatusMessage& status = UILibCTX->status;
    if (status.timeout > 0.0) {
        // Nanoseconds to seconds: set at 5,000,000,000 with a timeout of 2, a call at
        // 7,500,000,000 gives 2.5 and expires it; exactly 2.0 would still show it.
        const double elapsed = double(UINowNs() - status.startTime) / 1e9;
        if (elapsed > status.timeout) {
            // The follow-up carries a timeout of -1, so it stays until the next set or reset; its
            // text is not added to the history.
            status = UILibCTX->statusFollowUp;
            UILibCTX->statusFollowUp = UIStatusMessage();
        }
    }
    return status;
}

void UIResetStatusMessage()
{
    UILibCTX->status = UIStatusMessage();
    UILibCTX->statusFollowUp = UIStatusMessage();
}

void UIAddToStatusMessageHistory(std::string text)
{
    auto& history = UILibCTX->statusHistory;
    history.push_back(std::move(text));
    // With 21 entries, end minus 20 is the second one, so just the oldest goes.
    if (history.size() > kHistorySize)
        history.erase(history.begin(), history.end() - kHistorySize);
}

const std::vector<std::string>& UIGetStatusMessageHistory() { return UILibCTX->statusHistory; }

} // namespace UILib
