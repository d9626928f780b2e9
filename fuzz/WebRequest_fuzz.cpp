// libFuzzer target for the data server's web side as a browser reaches it:
// the input is one HTTP request (its method, target, Cookie and Origin
// headers one a line, then the body), served by the site over a scratch
// store that publishes a dashboard of group "main" to the account "viewer"
// and one of group "other" to nobody. The first byte adds the viewer's
// session cookie and says whether the request came over TLS. Whatever the
// request, the answer is one of a known status, an answer made later is
// sent, the other group's rows are never in an answer, and the published
// rows only in answers to the viewer's session.
// Fuzz sources: dataserver wire media data core
#include "core/basics/Report.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/serve/WebTestSupport.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"
#include "fuzz/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace dstest::web;

// Cell texts no page, message or echo of a request holds by chance.
constexpr std::string_view kPublished = "North-7731";
constexpr std::string_view kOtherGroup = "Kept-Away-5519";

struct World {
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::WebSite> site;
    std::string cookie; // the viewer's session, "name=token"
};

World* g_world = nullptr;

std::string Dashboard(const std::string& group)
{
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Sales", group, "SELECT * FROM Sales");
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    bar.Labels = "=Sales!A:A";
    ByteStream frame;
    frame.AddDoubleVector("ColumnWidths", {90.0, 120.0});
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Chart1",
                        ChartEntry("Bar", ChartBase("Bar", "Revenue"), std::vector<BarChartData>{bar}, BarChartFormat()));
    sheets.emplace_back("Sales", std::move(frame));
    return DocumentBytes(Streams(Pane("Dashboard", "800", "600", "x", -1), Pane("Pane_1", "*", "*", "", 0, "Bar", "Chart1"),
                                 Pane("Pane_2", "*", "*", "", 0, "DataFrame", "Sales"),
                                 Pane("Pane_3", "*", "*", "", 0, "Text", "", "Note")),
                         std::move(nodes), std::move(sheets));
}

// The answer, waited for when it is made later.
DataServer::HttpResponse Answer(const DataServer::HttpRequest& request)
{
    DataServer::HttpResponse response = g_world->site->Serve(request);
    if (!response.later)
        return response;
    auto made = std::make_shared<std::promise<DataServer::HttpResponse>>();
    std::future<DataServer::HttpResponse> answer = made->get_future();
    response.later([made](DataServer::HttpResponse r) { made->set_value(std::move(r)); });
    return answer.get();
}

DataServer::HttpRequest Request(const std::string& method, const std::string& target, const std::string& cookie,
                                const std::string& body)
{
    DataServer::HttpRequest request;
    request.method = method;
    request.target = target;
    request.cookie = cookie;
    request.body = body;
    request.host = "127.0.0.1:8080";
    request.address = "127.0.0.1";
    return request;
}

// Signs the viewer in; "" when the site refused.
std::string SignIn()
{
    const DataServer::HttpResponse r =
        Answer(Request("POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}})));
    return r.opened.empty() ? std::string() : std::string(DataServer::kSessionCookie) + "=" + r.opened;
}

bool SignedIn(const std::string& cookie)
{
    const DataServer::HttpResponse r = Answer(Request("GET", "/ds/", cookie, {}));
    return r.status == 200 && r.body.find("id=\"signout\"") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused sign-ins are warned of: the fuzzing log keeps to errors.
    Report::SetConsoleLevel(Report::Level::Error);
    const std::filesystem::path folder = fuzzsupport::MakeScratchFolder("webrequest");
    g_world = new World;
    std::string error, password;
    DataServer::Store& store = g_world->store;
    if (!g_world->store.Open(folder, error) || !DataServer::EnsureAdministrator(store, folder, password, error) ||
        !store.AddGroup("main", error) || !store.AddGroup("other", error))
        std::abort();
    DataServer::UserRecord viewer;
    viewer.name = "viewer";
    viewer.email = "viewer@example.org";
    viewer.passwordHash = DataServer::HashPassword("viewer-pw");
    viewer.groups = {"main"};
    const auto table = [](std::string_view first) {
        return MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat}, {{std::string(first), "12.5"}, {"South", "-3"}},
                                     {"Region", "Amount"});
    };
    if (!store.SaveUser(viewer, error) || !store.WriteTable("main", "Sales", table(kPublished), true, error) ||
        !store.WriteTable("other", "Sales", table(kOtherGroup), true, error) ||
        !store.PutDashboard("main", "Q3", Dashboard("main"), {{"asset", "logo.png", "\x89PNG-bytes"}}, error) ||
        !store.PutDashboard("other", "Secret", Dashboard("other"), {}, error))
        std::abort();
    DataServer::ServerSettings settings;
    settings.dataFolder = folder;
    settings.limits.maxTime = std::chrono::milliseconds(500);
    settings.limits.maxRows = 1000;
    g_world->core = std::make_unique<DataServer::ServerCore>(store, settings);
    const fs::path repository = fs::path(__FILE__).parent_path().parent_path();
    g_world->site = std::make_unique<DataServer::WebSite>(
        *g_world->core, DataServer::WebFolders{repository / "dataserver" / "web", "/usr/share/javascript"});
    g_world->cookie = SignIn();
    // The viewer's session reads the published rows: the check below means something.
    if (g_world->cookie.empty() ||
        Answer(Request("GET", "/web/api/rows/main/Q3/2", g_world->cookie, {})).body.find(kPublished) ==
            std::string::npos)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0 || size > 1 << 14)
        return 0;
    const unsigned char mode = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string fields[4];
    size_t at = 0;
    for (std::string& field : fields) {
        const size_t end = input.find('\n', at);
        field = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? input.size() : end + 1;
    }
    const bool viewer = (mode & 1) != 0;
    std::string cookie = fields[2];
    if (viewer)
        cookie = g_world->cookie + (cookie.empty() ? "" : "; " + cookie);
    DataServer::HttpRequest request = Request(fields[0], fields[1], cookie, input.substr(at));
    request.origin = fields[3];
    request.secure = (mode & 2) != 0;
    const DataServer::HttpResponse r = Answer(request);
    if (r.status < 100 || r.status > 599 || r.body.find(kOtherGroup) != std::string::npos)
        std::abort();
    if (!viewer && input.find(kPublished) == std::string::npos && r.body.find(kPublished) != std::string::npos)
        std::abort();
    // A request that signed the viewer out: the next ones sign in again.
    if (viewer && !SignedIn(g_world->cookie))
        g_world->cookie = SignIn();
    return 0;
}
