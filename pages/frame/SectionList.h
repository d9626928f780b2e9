// A list of like records edited on a property page as a column of framed
// sub-forms under a header row with add, remove, move-up and move-down
// buttons. One section is focused and one may be under the mouse; the owner
// page decides what the buttons and the sections' inputs mean for its model.
//
// The pages that use this list name its members three ways; they are the
// same members:
//
//   here             older pages' name          line/scatter pages' name
//   HeaderForm       HeaderRow                  header row
//   Header           Header                     header
//   HelpText         HelpText                   note
//   ListForm         Container                  body
//   SectionForms     Forms                      section forms
//   Sections         Sections                   records
//   Focused          Focused                    focused
//   Over             Over                       hovered
//   SectionLayout    SectionLayout              section form kind
//   AddAbove         InsertBefore               insert before
//   LastEvent        LastAction                 last change kind
//   LastEventIndex   LastActionIndex            last change index
//   FocusedOverStyle OverFocusedStyle           hovered focused style
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interaction/layer/PropertyPage.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// The look of one section form.
struct SectionStyle {
    int BkgdColor = 0xF8FAFB;
    float BkgdAlpha = 1.0f;
    int BorderColor = 0xE9F0F4;
    float BorderSize = 2.0f;

    void ApplyTo(UILib::UIForm& form) const;
};

// The events the list handled in the last CheckEvents.
enum SectionEvent : int { SectionEventNone = -1, SectionEventAdd = 0, SectionEventRemove = 1, SectionEventUp = 2,
                          SectionEventDown = 3 };

// The untyped half of the list: the forms, focus, hover and buttons.
struct SectionListForms {
    bool AddClicked = false;
    bool RemoveClicked = false;
    bool UpClicked = false;
    bool DownClicked = false;
    UILib::UIForm* HeaderForm = nullptr;
    UILib::UIFormHeader* Header = nullptr;
    UILib::UIFormText* HelpText = nullptr;
    UILib::UIForm* ListForm = nullptr;
    std::vector<UILib::UIForm*> SectionForms;
    int Focused = -1;
    int Over = -1;
    int SectionLayout = 0;
    bool AddAbove = false;
    int LastEvent = SectionEventNone;
    int LastEventIndex = -1;
    SectionStyle NormalStyle{0xF8FAFB, 1.0f, 0xE9F0F4, 2.0f};
    SectionStyle FocusedStyle{0xEAEFF3, 1.0f, 0xCFDCE5, 2.0f};
    SectionStyle OverStyle{0xF8FAFB, 1.0f, 0xD7DBDD, 2.0f};
    SectionStyle FocusedOverStyle{0xEAEFF3, 1.0f, 0xBBC6CD, 2.0f};

    // Builds the header row, the help text when there is one and the list
    // form at the end of form.
    void InitSectionList(UILib::UIForm* form, const std::string& title, bool moveButtons, const std::string& help);
    void SetFocused(int index);
    void SetOver(int index);
    int Count() const { return int(SectionForms.size()); }

protected:
    SectionListForms() = default;
    ~SectionListForms() = default;
    // Where a new section goes; moves Focused along when it goes above it.
    int InsertPosition();
    // Inserts a styled, empty section form at position.
    UILib::UIForm* InsertSectionForm(int position);
    // Focuses a new section at position.
    void FocusNew(int position);
    // Exchanges the forms at a and b (both valid and different).
    void SwapForms(int a, int b);
    // Removes the form at index.
    void RemoveForm(int index);
    // The section under the mouse or holding keyboard focus: focus and
    // hover follow it. False when there is none (the hover is cleared).
    bool TrackMouse();
    // Asks the page's form to lay out again.
    static void Relayout(PropertyPage& page);
};

template <class T>
class SectionListUI : public SectionListForms {
public:
    std::vector<std::unique_ptr<T>> Sections;
    std::function<void(UILib::UIForm&, T&)> NewSectionFunc = [](UILib::UIForm&, T&) {};

    SectionListUI() = default;
    SectionListUI(const SectionListUI&) = delete;
    SectionListUI& operator=(const SectionListUI&) = delete;
    ~SectionListUI() { NewSectionFunc = nullptr; }

    // Adds a default record with its section form after the focused one (or
    // before it with AddAbove) and focuses it.
    void AddSection()
    {
        if (!ListForm)
            return;
        const int at = InsertPosition();
        Sections.insert(Sections.begin() + at, std::make_unique<T>());
        UILib::UIForm* form = InsertSectionForm(at);
        if (NewSectionFunc)
            NewSectionFunc(*form, *Sections[size_t(at)]);
        FocusNew(at);
    }

    // Swaps two sections and focuses to; false (nothing changes) when either
    // index is out of range or they are equal.
    bool ReorderSection(int from, int to)
    {
        if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to)
            return false;
        SwapForms(from, to);
        std::swap(Sections[size_t(from)], Sections[size_t(to)]);
        if (Focused != to)
            SetFocused(to);
        return true;
    }

    // One frame of the buttons, then of focus and hover. True when something
    // was handled; changed is set when the list itself changed.
    bool CheckEvents(PropertyPage& page, bool& changed);
};

// Closes every sub-page of page (they may edit a record about to move or go).
void CloseSectionSubPages(PropertyPage& page);

template <class T>
bool SectionListUI<T>::CheckEvents(PropertyPage& page, bool& changed)
{
    LastEvent = SectionEventNone;
    LastEventIndex = -1;
    if (AddClicked) {
        AddClicked = false;
        LastEvent = SectionEventAdd;
        LastEventIndex = Focused;
        AddSection();
        Relayout(page);
        changed = true;
        return true;
    }
    if (RemoveClicked) {
        RemoveClicked = false;
        LastEvent = SectionEventRemove;
        LastEventIndex = Focused;
        CloseSectionSubPages(page);
        if (Focused >= 0 && Focused < Count()) {
            const int removed = Focused;
            if (Over == removed)
                SetOver(removed + 1);
            RemoveForm(removed);
            Sections.erase(Sections.begin() + removed);
            if (Over > removed)
                Over -= 1;
            Focused = -1;
            if (Sections.empty())
                AddSection();
            else
                SetFocused(removed);
        }
        Relayout(page);
        changed = true;
        return true;
    }
    if (UpClicked || DownClicked) {
        const bool up = UpClicked;
        UpClicked = DownClicked = false;
        LastEvent = up ? SectionEventUp : SectionEventDown;
        LastEventIndex = Focused;
        CloseSectionSubPages(page);
        bool moved = false;
        if (Focused >= 0 && Focused < Count())
            moved = ReorderSection(Focused, up ? Focused - 1 : Focused + 1);
        if (moved)
            changed = true;
        Relayout(page);
        return true;
    }
    return TrackMouse();
}

} // namespace Blocks
