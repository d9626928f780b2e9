// Undo and redo over a history of action pairs, each in the view it was made in.
#include "app/c_UndoManager.h"

namespace AppCore {

std::string UndoManager::CurrentView() const { return m_views.current ? m_views.current() : std::string(); }

void UndoManager::Exec(const Action& action)
{
    // The do function may switch views; the step belongs to the view the
    // user acted in.
    std::string view = CurrentView();
    action.first();
    Record(action, std::move(view));
}

void UndoManager::Fill(const Action& action) { Record(action, CurrentView()); }

void UndoManager::Fill(const Action& action, std::string view) { Record(action, std::move(view)); }

void UndoManager::Record(const Action& action, std::string view)
{
    m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_history.end());
    m_history.push_back({action, std::move(view)});
    m_cursor = m_history.size();
}

void UndoManager::RunInView(const std::string& view, const std::function<void()>& function)
{
    bool missing = false;
    if (!view.empty() && m_views.show && !(m_views.inSight && m_views.inSight(view)))
        missing = !m_views.show(view);
    function();
    // A step that restores its own view (a sheet deleted after it) is seen
    // where it put things back.
    if (missing)
        m_views.show(view);
}

void UndoManager::Undo()
{
    if (m_cursor == 0)
        return;
    --m_cursor;
    // Copies: the function may record a new action and reshape the history.
    const Step& step = m_history[m_cursor];
    const std::string view = step.view;
    const auto undo = step.action.second;
    RunInView(view, undo);
}

void UndoManager::Redo()
{
    if (m_cursor >= m_history.size())
        return;
    ++m_cursor;
    const Step& step = m_history[m_cursor - 1];
    const std::string view = step.view;
    const auto redo = step.action.first;
    RunInView(view, redo);
}

void UndoManager::Clear()
{
    m_history.clear();
    m_cursor = 0;
}

const std::string& UndoManager::ViewOf(size_t index) const
{
    static const std::string none;
    return index < m_history.size() ? m_history[index].view : none;
}

} // namespace AppCore
