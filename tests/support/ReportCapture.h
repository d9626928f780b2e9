// What the reporting path said while a test ran: a sink that keeps every
// event at or above its threshold, removed when the capture goes.
#pragma once

#include "core/basics/Report.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::test {

class ReportCapture {
public:
    struct Event {
        Report::Level level;
        std::string text;
    };

    explicit ReportCapture(Report::Level threshold = Report::Level::Debug)
    {
        m_id = Report::AddSink(
            [this](Report::Level level, std::string_view text) {
                std::lock_guard<std::mutex> lock(*m_mutex);
                m_events.push_back({level, std::string(text)});
            },
            threshold);
    }
    ~ReportCapture() { Report::RemoveSink(m_id); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        return m_events;
    }
    // The texts of the events at exactly that level, one per line.
    std::string Texts(Report::Level level)
    {
        std::string out;
        for (const Event& event : Events())
            if (event.level == level)
                out += event.text + "\n";
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        m_events.clear();
    }

private:
    int m_id = 0;
    // On the heap: the sink takes it under the reporting path's lock, and a
    // capture on one test's stack shares its address with a mutex of a later
    // test's object. ThreadSanitizer, which never sees a std::mutex end, would
    // take the two for one lock and their orders for a cycle; a freed block
    // ends the mutex for it.
    std::unique_ptr<std::mutex> m_mutex = std::make_unique<std::mutex>();
    std::vector<Event> m_events;
};

} // namespace tarvo::test
