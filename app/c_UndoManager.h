// A linear history of user actions, each a pair of functions (do, undo), with
// a cursor between what can be undone and what can be redone.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace AppCore {

class UndoManager {
public:
    using Action = std::pair<std::function<void()>, std::function<void()>>;

    // Runs the do function, then records the pair; the undone part of the
    // history is dropped. An error from the do function records nothing.
    void Exec(const Action& action);
    // Records a pair whose action the caller has already carried out.
    void Fill(const Action& action);
    // Undoes the pair before the cursor, if any. The cursor moves first, so a
    // function that records a new action sees the history after the move.
    void Undo();
    // Redoes the pair at the cursor, if any; the cursor moves first.
    void Redo();
    // Forgets the whole history.
    void Clear();

    bool CanUndo() const { return m_cursor > 0; }
    bool CanRedo() const { return m_cursor < m_history.size(); }
    size_t Size() const { return m_history.size(); }
    size_t Cursor() const { return m_cursor; }

private:
    std::vector<Action> m_history;
    size_t m_cursor = 0;
};

} // namespace AppCore
