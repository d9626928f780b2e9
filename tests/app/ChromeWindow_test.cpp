// End to end: the window chrome of the real program under Xvfb, driven with
// real pointer events (xdotool) and checked on screenshots of the window:
// the five menu tabs, the File and Spreadsheet toolbars, the status line,
// split screen from the bottom bar, a divider drag stopped at its limit, the
// double click that puts it back in the middle, and the placeholder's close
// button leaving split screen.
#include "ProgramWindow.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace tarvo::test::window;

constexpr uint32_t kTabBarGrey = 0xE1E4E8;
constexpr uint32_t kDividerGrey = 0xCCCCCC;
constexpr uint32_t kFolderYellow = 0xF2C75C; // the Open Project icon
constexpr uint32_t kLabelGrey = 0x8B8B8B;    // the "NO ..." label box
constexpr uint32_t kCloseGrey = 0xE3E3E3;    // the close button's circle
constexpr uint32_t kCrossGrey = 0x6B6B6B;    // and its cross
constexpr float kWorkTop = 61, kChromeHeight = 113;

class ChromeWindow {
public:
    ChromeWindow()
    {
        home = tarvo::test::ScratchDir("chromewindow");
        std::filesystem::create_directories(home / "Documents");
        out = (home / "out.txt").string();
        shot = (home / "shot.png").string();
        xenv = "DISPLAY='" + display.name + "' ";
    }
    ~ChromeWindow()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            tarvo::test::window::WaitFor(pid, 10s);
        }
    }

    bool Start()
    {
        if (display.name.empty())
            return false;
        pid = Spawn({std::string(TARVO_BINARY_DIR) + "/tarvo", "-new"},
                    {"HOME=" + home.string(), "DISPLAY=" + display.name, "ASAN_OPTIONS=detect_leaks=0"}, out);
        window = FindProgramWindow(xenv, pid);
        return !window.empty();
    }
    // Takes screenshots of the window until `ready` holds for one, or gives up.
    bool WaitForShot(const std::function<bool(const Shot&)>& ready,
                     std::chrono::seconds limit = tarvo::test::kHangBound)
    {
        for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(300ms)) {
            Shell(xenv + "import -window " + window + " '" + shot + "' 2>/dev/null");
            if (last.Load(shot) && ready(last))
                return true;
        }
        return false;
    }
    void Xdo(const std::string& actions) { Shell(xenv + "xdotool " + actions + " 2>/dev/null"); }
    void MoveTo(int x, int y) { Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)); }
    // Each step waits for the frames of the one before: a press and its
    // release that reach the program while one slow frame is drawn are seen
    // by the next frame together, which then sees no click at all.
    void Click(int x, int y)
    {
        MoveTo(x, y);
        Settle();
        Xdo("mousedown 1");
        Settle();
        Xdo("mouseup 1");
    }
    void Settle() { tarvo::test::window::Settle(pid); }

    XServer display;
    std::filesystem::path home;
    std::string out, shot, xenv, window;
    pid_t pid = -1;
    Shot last;
};

// The horizontal extents of the words in the tab bar's row of labels, left to
// right: columns with dark ink, split where the gap is wider than a letter's.
std::vector<std::pair<int, int>> TabLabels(const Shot& s)
{
    std::vector<std::pair<int, int>> labels;
    const int right = s.width - 130; // the login link
    int start = -1, lastInk = -100;
    for (int x = 0; x < right; ++x) {
        bool ink = false;
        for (int y = 6; y < 22 && !ink; ++y) {
            const uint32_t c = s.At(x, y);
            ink = ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 0xB0;
        }
        if (!ink)
            continue;
        if (x - lastInk > 12) {
            if (start >= 0)
                labels.push_back({start, lastInk});
            start = x;
        }
        lastInk = x;
    }
    if (start >= 0)
        labels.push_back({start, lastInk});
    return labels;
}

bool AnyNear(const Shot& s, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(s.At(x, y), colour, tolerance))
                return true;
    return false;
}

// The first row of the horizontal divider line in the workspace, seen in a
// column (the selected half's outline may cover the line's middle rows).
std::optional<int> DividerRow(const Shot& s, int x)
{
    for (int y = int(kWorkTop); y < s.height - 52; ++y)
        if (s.At(x, y) == kDividerGrey && s.At(x + 20, y) == kDividerGrey && s.At(x + 200, y) == kDividerGrey)
            return y;
    return std::nullopt;
}

// The centre of the topmost close button's circle in the right-hand strip of
// the workspace (in split screen a sheet pane in the other half shows one too).
std::optional<std::pair<int, int>> CloseButton(const Shot& s)
{
    long sx = 0, sy = 0, n = 0;
    int first = -1;
    for (int y = int(kWorkTop); y < s.height - 52 && (first < 0 || y < first + 30); ++y)
        for (int x = s.width - 40; x < s.width; ++x)
            if (Near(s.At(x, y), kCloseGrey, 4)) {
                if (first < 0)
                    first = y;
                sx += x;
                sy += y;
                ++n;
            }
    if (n < 20)
        return std::nullopt;
    // The grey circle carries its darker cross: the anti-aliased rim of the
    // chart pane's help icon beside it has some of the circle's grey but no
    // cross.
    const int cx = int(sx / n), cy = int(sy / n);
    int cross = 0;
    for (int y = cy - 8; y <= cy + 8; ++y)
        for (int x = cx - 8; x <= cx + 8; ++x)
            if (x >= 0 && y >= 0 && x < s.width && y < s.height && Near(s.At(x, y), kCrossGrey, 24))
                ++cross;
    if (cross < 10)
        return std::nullopt;
    return std::make_pair(cx, cy);
}

TEST(ChromeWindow, TabsToolbarsSplitDividerAndCloseButtonWorkInTheRealWindow)
{
    ASSERT_TRUE(std::filesystem::exists(std::string(TARVO_BINARY_DIR) + "/tarvo")) << "build the tarvo target first";
    ChromeWindow w;
    ASSERT_TRUE(w.Start()) << "no window appeared\n" << tarvo::test::ReadFile(w.out);

    // Five menu tabs on the grey bar. The first main-window frame of a
    // sanitized program comes after the splash, the Vulkan set-up and the
    // font atlas: on a loaded machine that alone can take tens of seconds.
    std::vector<std::pair<int, int>> tabs;
    ASSERT_TRUE(w.WaitForShot(
        [&](const Shot& s) {
            tabs = TabLabels(s);
            return s.At(4, 12) == kTabBarGrey && tabs.size() == 5;
        },
        90s))
        << tabs.size() << " labels in the tab bar\n"
        << tarvo::test::ReadFile(w.out);
    const auto centre = [&](int i) { return (tabs[i].first + tabs[i].second) / 2; };
    ASSERT_TRUE(CloseConnectPage(
        [&](Shot& s) {
            Shell(w.xenv + "import -window " + w.window + " '" + w.shot + "' 2>/dev/null");
            return s.Load(w.shot);
        },
        [&](int x, int y) { w.Click(x, y); }))
        << "the Connect page shown after start-up";

    // File: no label box, the project buttons with their icons, "Ready" below.
    w.Click(centre(0), 14);
    EXPECT_TRUE(w.WaitForShot([&](const Shot& s) {
        const bool icons = AnyNear(s, 0, 27, s.width, 60, kFolderYellow, 12);
        const bool noLabel = s.At(3, 40) == 0xFFFFFF;
        // The status line: its background and dark text in its box.
        const bool status = s.At(s.width / 2, s.height - 8) == 0xF5F5F5 &&
                            AnyNear(s, 35, s.height - 21, 90, s.height - 4, 0x000000, 60);
        return icons && noLabel && status;
    })) << "the File toolbar and the status line";

    // Spreadsheet, with a dashboard selected: the "NO SPREADSHEET" label box and
    // no project buttons any more.
    w.Click(centre(3), 14);
    EXPECT_TRUE(w.WaitForShot([&](const Shot& s) {
        return s.At(3, 40) == kLabelGrey && !AnyNear(s, 0, 27, s.width, 60, kFolderYellow, 12) &&
               s.At(tabs[3].first - 4, 22) == 0xFFFFFF; // the clicked tab is the highlighted one
    })) << "the Spreadsheet toolbar";

    // The bottom bar's split icon: split screen, one half above the other.
    const int width = w.last.width, height = w.last.height;
    const int column = width / 4;
    w.Click(width - 50 + 8, height - 52 + 36 + 6);
    std::optional<int> divider;
    ASSERT_TRUE(w.WaitForShot([&](const Shot& s) { return (divider = DividerRow(s, column)).has_value(); }))
        << "no divider after the split icon\n"
        << tarvo::test::ReadFile(w.out);
    const float span = float(height) - kChromeHeight;
    EXPECT_NEAR(*divider, kWorkTop + span * 0.5f - 1, 3) << "split in the middle";

    // The empty half shows the placeholder's close button.
    std::optional<std::pair<int, int>> close;
    EXPECT_TRUE(w.WaitForShot([&](const Shot& s) { return (close = CloseButton(s)).has_value(); }));

    // Dragging the divider far up stops it at its 3 % limit.
    w.MoveTo(column, *divider + 2);
    w.Settle();
    w.Xdo("mousedown 1");
    w.Settle();
    for (int y = *divider; y > 20; y -= 25) {
        w.MoveTo(column, y);
        w.Settle();
    }
    w.MoveTo(column, 10);
    w.Settle();
    w.Xdo("mouseup 1");
    const float top = kWorkTop + span * 0.03f - 1;
    std::optional<int> moved;
    EXPECT_TRUE(w.WaitForShot([&](const Shot& s) {
        moved = DividerRow(s, column);
        return moved && std::abs(*moved - top) <= 3;
    })) << "divider at " << (moved ? *moved : -1) << ", its limit at " << top;

    // A double click on it puts it back in the middle. The program times a
    // double click by when its frames see the two releases, so a frame slower
    // than the double-click time hides one; the pair is sent again (it only
    // ever sets the middle) until the divider is there.
    if (moved) {
        bool middle = false;
        int row = *moved;
        for (auto end = Clock::now() + 90s; !middle && Clock::now() < end;) {
            w.MoveTo(column, row + 2);
            w.Settle();
            w.Xdo("mousedown 1");
            w.Settle();
            // The second press and release follow the first release before
            // the frame it wakes is likely over, so both releases are seen
            // one frame apart.
            w.Xdo("mouseup 1 sleep 0.1 mousedown 1 mouseup 1");
            middle = w.WaitForShot([&](const Shot& s) {
                moved = DividerRow(s, column);
                row = moved ? *moved : row;
                return moved && std::abs(*moved - (kWorkTop + span * 0.5f - 1)) <= 3;
            }, 5s);
        }
        EXPECT_TRUE(middle) << "divider at " << (moved ? *moved : -1) << " after the double click";
    }

    // The close button leaves split screen: the divider goes.
    ASSERT_TRUE(w.WaitForShot([&](const Shot& s) { return (close = CloseButton(s)).has_value(); }));
    w.Click(close->first, close->second);
    EXPECT_TRUE(w.WaitForShot([&](const Shot& s) { return !DividerRow(s, column) && !CloseButton(s); }))
        << "still split after the close button";

    ASSERT_TRUE(SendDeleteWindow(w.display.name, std::stoul(w.window)));
    // The exit question's "Don't Save", as the program window test answers it.
    int status = -1000;
    for (auto end = Clock::now() + tarvo::test::kHangBound; status == -1000 && Clock::now() < end;) {
        w.Click(width / 2 + 74, height * 2 / 5 + 66);
        status = WaitFor(w.pid, 1s);
    }
    EXPECT_EQ(status, 0) << tarvo::test::ReadFile(w.out);
    w.pid = -1;
}

} // namespace
