// Undo and redo over a history of action pairs.
#include "app/c_UndoManager.h"

namespace AppCore {

void UndoManager::Exec(const Action& action)
{
    action.first();
    Fill(action);
}

void UndoManager::Fill(const Action& action)
{
    m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_history.end());
    m_history.push_back(action);
    m_cursor = m_history.size();
}

void UndoManager::Undo()
{
    if (m_cursor == 0)
        return;
    --m_cursor;
    // A copy: the function may record a new action and reshape the history.
    const auto undo = m_history[m_cursor].second;
    undo();
}

void UndoManager::Redo()
{
    if (m_cursor >= m_history.size())
        return;
    ++m_cursor;
    const auto redo = m_history[m_cursor - 1].first;
    redo();
}

void UndoManager::Clear()
{
    m_history.clear();
    m_cursor = 0;
}

} // namespace AppCore
