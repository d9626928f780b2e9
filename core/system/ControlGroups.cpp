// The control groups the process is in, as the processor count and the free
// memory read their limits from.
#include "core/system/ControlGroups.h"

#include <charconv>
#include <fstream>
#include <sstream>

std::string ControlGroupText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

void VisitControlGroups(const char* v1Controller, const std::function<void(const std::string&, bool)>& visit)
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        std::string root;
        bool v2 = false;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            root = "/sys/fs/cgroup";
            v2 = true;
        } else {
            std::stringstream names(controllers);
            std::string name;
            while (std::getline(names, name, ','))
                if (name == v1Controller)
                    root = "/sys/fs/cgroup/" + controllers;
            if (root.empty())
                continue;
        }
        // Walks up to the root of the hierarchy; inside a container the path
        // may name a group that is not mounted there, which reads as no limit.
        while (true) {
            visit(root + (path == "/" ? "" : path), v2);
            if (path.empty() || path == "/")
                break;
            const size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
}

std::string_view ControlGroupTrimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ControlGroupNumber(std::string_view text, uint64_t& value)
{
    text = ControlGroupTrimmed(text);
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}
