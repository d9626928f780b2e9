// A linear history of user actions, each a pair of functions (do, undo), with
// a cursor between what can be undone and what can be redone. Each step keeps
// the view (sheet, dashboard, ...) the user worked in when it was recorded, so
// undoing or redoing it happens where the user can see it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace AppCore {

class UndoManager {
public:
    using Action = std::pair<std::function<void()>, std::function<void()>>;

    // How the history learns which view the user sees; the application
    // installs these. Without them (or with an empty view) steps run where
    // they are, as a history without views does.
    struct ViewHooks {
        // The view the user works in now; empty when there is none.
        std::function<std::string()> current;
        // Whether the named view is on screen now (a split screen shows two).
        std::function<bool(const std::string&)> inSight;
        // Brings the named view on screen as its tab would; false when the
        // view no longer exists.
        std::function<bool(const std::string&)> show;
    };

    void SetViewHooks(ViewHooks hooks) { m_views = std::move(hooks); }

    // Runs the do function, then records the pair; the undone part of the
    // history is dropped. An error from the do function records nothing.
    // The step keeps the view shown before the do function ran.
    void Exec(const Action& action);
    // Records a pair whose action the caller has already carried out, with
    // the view shown now.
    void Fill(const Action& action);
    // The same for an action that belongs to the named view although another
    // is shown now (an edit made from out of its sight, which then shows it).
    void Fill(const Action& action, std::string view);
    // Undoes the pair before the cursor, if any, first showing its view when
    // that is out of sight. The cursor moves first, so a function that
    // records a new action sees the history after the move.
    void Undo();
    // Redoes the pair at the cursor, if any, the same way; the cursor moves first.
    void Redo();
    // Forgets the whole history.
    void Clear();

    bool CanUndo() const { return m_cursor > 0; }
    bool CanRedo() const { return m_cursor < m_history.size(); }
    size_t Size() const { return m_history.size(); }
    size_t Cursor() const { return m_cursor; }
    // The view the step at that position was recorded in; empty for none.
    const std::string& ViewOf(size_t index) const;

private:
    struct Step {
        Action action;
        std::string view;
    };

    std::string CurrentView() const;
    void Record(const Action& action, std::string view);
    // Shows the step's view when out of sight, runs the function, and shows
    // the view afterwards when the function itself brought it back.
    void RunInView(const std::string& view, const std::function<void()>& function);

    std::vector<Step> m_history;
    size_t m_cursor = 0;
    ViewHooks m_views;
};

} // namespace AppCore
