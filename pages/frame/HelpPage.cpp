// The Help page.
#include "pages/frame/HelpPage.h"

#include <glm/common.hpp>

#include <algorithm>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/FileLib.h"
#include "core/basics/StringLib.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

// Runs a help page whose content depends on a topic name. The page's data stack holds a topic
// record at the bottom, carrying the init and events hooks picked by MakeTopic, and above it the
// record that init pushes for the topic's own state. Init builds the form and binds its links to
// flags in that upper record; a draw paints the form and then lets events act on the flags.
// Switching the topic frees the form and both records and builds the new ones in the same page.
const char* const kHelpPoll = "HelpPPG";

namespace {

const char* const kHelpPageName = "Help";

// The stack holds void pointers, so the cast back must name the type that was stored. That is why
// each push here converts to HelpPPGData_Base first. Until init has run, the top is still the
// topic record.
HelpPPGData_Base* Top(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<HelpPPGData_Base*>(page.dataStack.back());
}

// The topic record sits at the front, below whatever init pushed. The dynamic_cast gives null when
// the front record is of another kind.
HelpPPGData* Topic(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr
                                  : dynamic_cast<HelpPPGData*>(static_cast<HelpPPGData_Base*>(page.dataStack.front()));
}

HelpPPGData* MakeTopic(const std::string& topic)
{
    auto* data = new HelpPPGData();
    if (topic == "Chart Snapshots") {
        data->init = &h_InitHelpPPG_ChartSnapshot;
        data->events = &h_EventsHelpPPG_ChartSnapshot;
    } else if (topic == "Chart Reveal") {
        data->init = &h_InitHelpPPG_ChartReveal;
        data->events = &h_EventsHelpPPG_ChartReveal;
    } else {
        // An unknown or empty topic ends up here, so a topic record always leaves this function
        // with both hooks set.
        data->init = &h_InitHelpPPG_Main;
        data->events = &h_EventsHelpPPG_Main;
    }
    return data;
}

void SetTopicTitle(PropertyPage& page, const std::string& topic)
{
    // UpdateHelpPPG compares against the subject to see whether the topic changes. "Chart Reveal"
    // gives the suffix ": Chart Reveal"; an empty topic gives no suffix.
    page.subject = topic;
    page.nameSuffix = topic.empty() ? std::string() : ": " + topic;
}

// A text button stripped of outline and fill so that it reads as a link, underlined while hovered
// or pressed. The flag is passed by reference, so it must outlive the form; callers pass fields of
// a record on the page's stack.
UILib::UIFormTextButton* AddLink(UILib::UIForm& form, bool& clicked, const std::string& text)
{
    UILib::UIFormTextButton* link = UILib::AddTextButton(form, clicked, text);
    link->format.outlineWidth = 0.0f;
    link->format.fillAlpha = 0.0f;
    link->format.fontIndex = BaseFont();
    link->format.textColour = 0x0000FF;
    link->hoverFormat.textColour = link->pressedFormat.textColour = 0x0000FF;
    link->hoverFormat.underlineWidth = link->pressedFormat.underlineWidth = 1.0f;
    link->align = {0.0f, 0.0f};
    return link;
}

UILib::UIFormText* AddPlainText(UILib::UIForm& form, const std::string& text)
{
    UILib::UIFormText* item = UILib::AddText(form, text);
    item->format.fontIndex = BaseFont();
    return item;
}

void AddDiagnostic(UILib::UIForm& form, const std::string& label, const std::string& value)
{
    UILib::UIFormLabeledText* item = UILib::AddLabeledText(form, value, label);
    item->marginLeftText = item->marginRightText = "15";
    item->label.widthText = "100";
    item->label.format.fontIndex = item->inner.format.fontIndex = BaseFont();
    item->label.align = item->inner.align = {0.0f, 0.0f};
}

std::string ImagePath(const std::string& name)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // With no data hub there is no application folder to start from, and the bare file name is
    // returned.
    return hub ? (hub->AppFolder / "Data" / name).string() : name;
}

// The chart topics' form: paddings, laid out at once for the page.
UILib::UIForm* MakeTopicForm(PropertyPage& page)
{
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";
    form->paddingBottomText = "9";
    return form;
}

void LayOutTopic(PropertyPage& page)
{
    // The chart topics fit the form to a page size fixed beforehand, less the title bar. The main
    // help goes the other way and sizes the page from its form.
    page.form->UpdateDim(page.size.x, page.size.y - kPageTitleHeight);
    page.form->RequestUpdate();
}

} // namespace

HelpAddresses& HelpSettings()
{
    static HelpAddresses addresses;
    return addresses;
}

// The sheet is a 3 by 3 grid read row by row, and the region is inset 4 pixels into its cell. On a
// 1425 x 975 sheet a cell is 475 x 325, so frame 5 is column 2, row 1 and starts at (954, 329).
glm::vec4 RevealFrameRegion(int frame, glm::vec2 sheetSize)
{
    const int column = frame % 3;
    const int row = frame / 3;
    return {static_cast<float>(column) * (sheetSize.x / 3.0f) + 4.0f,
            static_cast<float>(row) * (sheetSize.y / 3.0f) + 4.0f, 469.0f, 319.0f};
}

glm::vec2 HelpPageSize(const std::string& topic)
{
    if (topic == "Chart Snapshots" || topic == "Chart Reveal")
        return {395.0f, 300.0f};
    return {380.0f, 310.0f};
}

void OpenHelpPPG(const std::string& topic)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // The lookup goes by the fixed page name. The topic is kept in the suffix, so a page showing
    // another topic is found too.
    const int open = GetPpgIndex(kHelpPageName);
    if (open >= 0) {
        PropertyPage& page = manager->Pages()[size_t(open)];
        UpdateHelpPPG(page, "Change Help", {topic});
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 size = HelpPageSize(topic);
    // Centred, but at least 50 from the left and top. In an 800 x 600 window the 380 x 310 main
    // help opens at (210, 145).
    const glm::vec2 pos = glm::max(glm::vec2{50.0f, 50.0f}, (PageWindowSize() - size) * 0.5f);
    PropertyPage& page = manager->AddPPG(kHelpPageName, true, pos, size);
    page.InitFunction = &InitHelpPPG;
    page.ExitFunction = &ExitHelpPPG;
    page.DrawFunction = &DrawHelpPPG;
    page.UpdateFunction = &UpdateHelpPPG;
    SetTopicTitle(page, topic);
    // InitHelpPPG finds its hook in this record, so it has to be on the stack before the page is
    // first drawn.
    page.dataStack.push_back(static_cast<HelpPPGData_Base*>(MakeTopic(topic)));
}

void InitHelpPPG(PropertyPage& page)
{
    if (HelpPPGData* topic = Topic(page); topic && topic->init)
        topic->init(page);
}

void DrawHelpPPG(PropertyPage& page, float, float)
{
    // The form is drawn first, so events reads the click flags as this frame's drawing left them.
    DrawPageForm(page, "HelpPPG");
    if (HelpPPGData* topic = Topic(page); topic && topic->events)
        topic->events(page);
}

// Returns 0 for a message it does not know and 2 for "Change Help", even when the topic stays the
// same.
int UpdateHelpPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (message != "Change Help")
        return 0;
    // Nothing names a topic: the page stays as it is.
    if (arguments.empty() || arguments[0] == page.subject)
        return 2;
    const std::string topic = arguments[0];
    ExitHelpPPG(page);
    HelpPPGData* data = MakeTopic(topic);
    page.size = HelpPageSize(topic);
    SetTopicTitle(page, topic);
    page.dataStack.push_back(static_cast<HelpPPGData_Base*>(data));
    // DrawBasePPG calls the init hook ahead of a page's first draw, so switching a page that is
    // already showing has to run init itself.
    data->init(page);
    return 2;
}

void ExitHelpPPG(PropertyPage& page)
{
    // The form goes first, because its links refer to flags inside the records deleted next.
    page.DeletePPGForm();
    for (void* object : page.dataStack)
        delete static_cast<HelpPPGData_Base*>(object);
    page.dataStack.clear();
    // Turned off whatever the topic was; the chart reveal topic is the one that turns it on, at
    // the end of its init.
    SetPagePoll(kHelpPoll, false);
}

// ---- Main help ----------------------------------------------------------------------

void h_InitHelpPPG_Main(PropertyPage& page)
{
    auto* d = new HelpPPGData_Main();
    // A copy, so the address a click opens is the same text the link shows, even if the settings
    // change while the page is open.
    d->documentation = HelpSettings().documentation;
    page.dataStack.push_back(static_cast<HelpPPGData_Base*>(d));
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "30";

    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Tarvo Version " + AppCore::VersionText());
    header->format.fontIndex = GetGeneralFont("tab");
    UILib::AddSpacer(*form, 15.75f);
    AddPlainText(*form, "Tarvo Help Documentation:");
    UILib::AddSpacer(*form, 4.5f);
    AddLink(*form, d->documentationClicked, d->documentation);
    UILib::AddSpacer(*form, 15.75f);
    AddPlainText(*form, "Tarvo Help Videos:");
    UILib::AddSpacer(*form, 4.5f);
    AddLink(*form, d->playlistClicked, "YouTube Help Playlist");
    UILib::AddSpacer(*form, 15.75f);
    AddPlainText(*form, "Support:");
    UILib::AddSpacer(*form, 4.5f);
    AddLink(*form, d->supportClicked, HelpSettings().support);
    UILib::AddSpacer(*form, 15.75f);
    AddPlainText(*form, "Hardware Diagnostic:");
    UILib::AddSpacer(*form, 4.5f);
    AddDiagnostic(*form, "OS:", AppCore::PipelineManager::GetOSVersion());
    UILib::AddSpacer(*form, 4.5f);
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const std::string gpu =
        hub ? hub->GpuName + ", " + SLib::STR_FromNum(hub->GpuMemoryGB, 2) + " GB VRAM" : std::string();
    AddDiagnostic(*form, "Selected GPU:", gpu);
    UILib::AddSpacer(*form, 4.5f);
    // Vulkan is the one graphics interface the pipeline manager drives here.
    AddDiagnostic(*form, "Graphics API:", AppCore::PMPTR ? "Vulkan" : "");

    // Replaces the size from HelpPageSize with what the content needs. The title bar is added
    // because the form starts below it.
    page.size = form->GetAutoDim() + glm::vec2{0.0f, kPageTitleHeight};
}

void h_EventsHelpPPG_Main(PropertyPage& page)
{
    // Top gives null on an empty stack, and the cast gives null when another record is on top, so
    // both cases end at the check that follows.
    auto* d = dynamic_cast<HelpPPGData_Main*>(Top(page));
    if (!d)
        return;
    // At most one link is acted on per call, with the documentation ahead of the playlist and the
    // playlist ahead of support.
    if (d->documentationClicked)
        FLib::FLOpenWebLink(d->documentation);
    else if (d->playlistClicked)
        FLib::FLOpenWebLink(HelpSettings().playlist);
    else if (d->supportClicked)
        UILib::UISetClipboard(HelpSettings().support);
}

// ---- Chart snapshots ----------------------------------------------------------------

void h_InitHelpPPG_ChartSnapshot(PropertyPage& page)
{
    auto* d = new HelpPPGData_ChartSnapshot();
    page.dataStack.push_back(static_cast<HelpPPGData_Base*>(d));
    UILib::UIForm* form = MakeTopicForm(page);
    AddPlainText(*form, "Enabling snapshots allows you to visualize data at different points in time using the "
                        "Animation tools.")
        ->WrapWords();
    UILib::AddSpacer(*form, 9.0f);
    AddPlainText(*form, "Snapshots assumes that your chart data is input as follows:")->WrapWords();
    UILib::AddSpacer(*form, 9.0f);
    UILib::UIFormImage* image =
        UILib::AddImage(*form, ImagePath("Snapshot_Help_01.jpg"), {548.0f, 293.0f}, {0.0f, 0.0f, 548.0f, 293.0f});
    // Half of 548 x 293 is 274 x 146.5, which fits the 395 wide page with its side paddings of 20.
    image->scale = 0.5f;
    UILib::AddSpacer(*form, 9.0f);
    AddLink(*form, d->videoClicked, "Video Tutorial");
    LayOutTopic(page);
}

void h_EventsHelpPPG_ChartSnapshot(PropertyPage& page)
{
    auto* d = dynamic_cast<HelpPPGData_ChartSnapshot*>(Top(page));
    if (d && d->videoClicked)
        FLib::FLOpenWebLink(HelpSettings().snapshotVideo);
}

// ---- Chart reveal -------------------------------------------------------------------

void h_InitHelpPPG_ChartReveal(PropertyPage& page)
{
    auto* d = new HelpPPGData_ChartReveal();
    page.dataStack.push_back(static_cast<HelpPPGData_Base*>(d));
    UILib::UIForm* form = MakeTopicForm(page);
    AddPlainText(*form, "Reveal animation draws the chart data into place.")->WrapWords();
    UILib::AddSpacer(*form, 9.0f);
    // The pointer is kept so that events can move the visible region over the sheet without
    // rebuilding the form. It refers to an item of the form and is not deleted with the record.
    d->image = UILib::AddImage(*form, ImagePath("Reveal_Help_02.jpg"), d->sheetSize, RevealFrameRegion(0, d->sheetSize));
    d->image->scale = 0.5f;
    UILib::AddSpacer(*form, 18.0f);
    AddLink(*form, d->videoClicked, "Video Tutorial");
    LayOutTopic(page);
    SetPagePoll(kHelpPoll, true);
}

void h_EventsHelpPPG_ChartReveal(PropertyPage& page)
{
    auto* d = dynamic_cast<HelpPPGData_ChartReveal*>(Top(page));
    if (!d)
        return;
    const auto now = std::chrono::system_clock::now();
    // Steps at most one frame per call however long the gap was, since the time is reset to now
    // and not advanced by 200 ms. Frames run 0 to 8 and wrap, so a full round takes at least 1.8
    // seconds.
    if (std::chrono::duration<double, std::milli>(now - d->lastFrame).count() > 200.0) {
        d->lastFrame = now;
        d->frame = d->frame >= 8 ? 0 : d->frame + 1;
        if (d->image)
            d->image->UpdatePixels(RevealFrameRegion(d->frame, d->sheetSize));
    }
    if (d->videoClicked)
        FLib::FLOpenWebLink(HelpSettings().revealVideo);
}

} // namespace Blocks
