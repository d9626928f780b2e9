// The status-bar message of the current UI context: setters, the time-out
// that reverts a timed message to its follow-up, and a short history.
#pragma once

#include <string>
#include <vector>

#include "ui/context/UIStatusMessage.h"

namespace UILib {

// Untimed messages; the pending follow-up is cancelled.
void UISetStatusMessage(std::string text);
void UISetFormattedStatusMessage(std::string text, int textColor, int backgroundColor, int fontStyle);
// Timed messages (seconds > 0) revert to the follow-up text, "Ready" when it is empty.
void UISetTimedStatusMessage(std::string text, double seconds, std::string followUp);
void UISetFormattedTimedStatusMessage(std::string text, int textColor, int backgroundColor, int fontStyle,
                                      double seconds, std::string followUp);
// The follow-up with its own colours and style; an empty follow-up text stays empty.
void UISetFormattedTimedStatusMessage(std::string text, int textColor, int backgroundColor, int fontStyle,
                                      double seconds, std::string followUp, int followUpTextColor,
                                      int followUpBackgroundColor, int followUpFontStyle);

// Applies the time-out, then returns the current message.
const UIStatusMessage& UIGetStatusMessage();
void UIResetStatusMessage();
// Keeps the last 20 texts, oldest first.
void UIAddToStatusMessageHistory(std::string text);
const std::vector<std::string>& UIGetStatusMessageHistory();

} // namespace UILib
