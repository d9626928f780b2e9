// The data server's web side, free of any socket: the pages that show a
// published dashboard in a browser, the browser sign-in (also for the
// program waiting with a greeting stamp), the page's own script and style
// and the browser libraries. Nothing else is served from the disk.
#pragma once

#include "dataserver/serve/RequestHandler.h"
#include "dataserver/publish/WebEvaluation.h"
#include "dataserver/publish/WebSessions.h"
#include "dataserver/publish/WidgetFilters.h"
#include "dataserver/store/ServerLog.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class MiniFrad;

namespace DataServer {

struct DashboardDocument;
class ChartRowsCache;
class HeldBytes;
struct RowsCharge;

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string target;  // the request target as sent: path and query
    std::string cookie;  // the Cookie header
    std::string body;    // a form's fields
    std::string host;    // the Host header
    std::string origin;  // the Origin header, "" when the browser sent none
    std::string address; // of the peer
    bool secure = false; // came over TLS
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds delay{0}; // answer only after this wait (the sign-in throttle)
    int64_t account = -1; // the account of the request's browser session, -1 for none
    // The browser session a sign-in opened (its token, "" for none) and its account.
    std::string opened;
    int64_t openedAccount = -1;
    // An answer made later, off the request workers (an evaluation): when
    // set, the listener sends nothing now and gives later the function that
    // sends the response, which it calls once, from any thread.
    using Send = std::function<void(HttpResponse)>;
    std::function<void(Send)> later;
};

// Where the served files come from.
struct WebFolders {
    std::filesystem::path page;      // the page's own script and style
    std::filesystem::path libraries; // the browser libraries as Debian's packages put them
};
// The page folder beside the executable ("web", as the build leaves it) or in
// the install's share folder; the libraries under /usr/share/javascript.
WebFolders DefaultWebFolders();
// The folders a server serves from: those chosen, or the default ones when
// none were.
WebFolders ServedWebFolders(const WebFolders& chosen);
// What keeps the dashboards' page from working: the page's own files that
// are not in its folder, in a sentence that names where they were looked
// for; "" when all are there. (Without the browser libraries the page still
// shows what it can, and says what it lacks.)
std::string MissingWebFiles(const WebFolders& folders);
// The page's own files the server serves from the page folder.
std::vector<std::string> WebPageFiles();
// The log's error for what MissingWebFiles said: said at the start, and by
// the site when the files go missing later (a package removed under a
// running server).
void SayMissingWebFiles(const std::string& missing);

inline constexpr const char* kSessionCookie = "tarvo_session";
// Bounds of what a browser may send.
inline constexpr size_t kMaxFormBytes = 16 * 1024;
inline constexpr int64_t kMaxPageRows = 500;

class WebSite {
public:
    WebSite(ServerCore& core, WebFolders folders);
    ~WebSite();

    // One request; never throws.
    HttpResponse Serve(const HttpRequest& request);
    // Where the rows a page load reads are charged (by default a bound of
    // the site's own): the listener's, beside its connections' unread replies.
    void ChargeTo(std::shared_ptr<HeldBytes> held);
    HeldBytes& Held() { return *m_held; }
    // The sheet rows kept for the charts, for tests.
    ChartRowsCache& ChartRows() { return *m_chartRows; }

private:
    HttpResponse Route(const HttpRequest& request);
    HttpResponse Dashboard(const HttpRequest& request, const std::string& group, const std::string& name);
    HttpResponse SignInPage(const HttpRequest& request, const std::string& stamp, const std::string& next,
                            const std::string& message, int status);
    HttpResponse SignInPost(const HttpRequest& request);
    HttpResponse SignOut(const HttpRequest& request);
    // The page of a signed-in browser: whose session it is and the
    // dashboards of the account's groups, each a link.
    HttpResponse SignedInPage(const UserRecord& user);
    HttpResponse Api(const HttpRequest& request, const std::vector<std::string>& parts,
                     const std::map<std::string, std::string>& query);
    // Api for a viewer already found and allowed to read the group.
    HttpResponse ViewerApi(const HttpRequest& request, const UserRecord& user, const std::vector<std::string>& parts,
                           const std::map<std::string, std::string>& query);
    // The parts of Api past the viewer's checks, each over the call's document.
    struct ApiCall;
    HttpResponse DashboardModel(ApiCall& call);
    HttpResponse PaneModel(ApiCall& call, const std::string& kind, const std::string& paneText);
    HttpResponse RowsPage(ApiCall& call, const std::string& paneText);
    HttpResponse StaticFile(const std::string& name);
    // The chart panes' models of a dashboard, made again when its document
    // or a table of its group changed since they were made, once for all
    // the requests that ask meanwhile (those wait as answers made later).
    // viewer: whose share of the held bytes the rows read take, and whose
    // page load the log names when they fail.
    HttpResponse ChartPane(const UserRecord& viewer, const std::string& group, const std::string& name,
                           const DashboardDocument& document, size_t pane);
    // What the sheets of a page load read for the account are charged to.
    RowsCharge ChargeOf(int64_t account) const;
    // A pane whose model needs the evaluator (a worksheet area, a chart over
    // worksheet cells or a pipeline's rows): answered once the evaluation of
    // the dashboard for these widget values is done, on an evaluation
    // thread. Every such pane of the dashboard is made by the one evaluation.
    // made answers from the evaluation's answer (by default the pane's model).
    using FromEvaluation = std::function<HttpResponse(const EvaluationQueue::Answer&)>;
    // owner: whose share of the evaluation threads the evaluation takes
    // (EvaluationOwner).
    HttpResponse EvaluatedPane(const UserRecord& viewer, const std::string& owner, const std::string& group,
                               const std::string& name,
                               std::string bytes, std::shared_ptr<const DashboardDocument> document, size_t pane,
                               const WidgetValues& widgets, FromEvaluation made = nullptr);
    // A chart's model laid out for the room the page draws it in (width by
    // height pixels) inside the pane's padding, made for this request (after the evaluation when
    // the document needs one).
    HttpResponse CloudPane(const HttpRequest& request, const UserRecord& user, const std::string& group,
                           const std::string& name, std::string bytes, std::shared_ptr<const DashboardDocument> document,
                           size_t pane, float width, float height);
    // Whose evaluations a request asks for: its browser session's, or its
    // account's when it has none.
    static std::string EvaluationOwner(const HttpRequest& request, const UserRecord& user);
    // A widget's value from the page: kept for this browser session and
    // dashboard alone; the answer names the panes to draw again.
    HttpResponse WidgetPost(const HttpRequest& request, const std::string& group, const std::string& name,
                            const std::map<std::string, std::string>& query);
    // The widget values of this browser session: the widgets' own, then
    // those the session gave them (the filtering widgets' among them, which
    // the evaluation keeps from the formulas).
    WidgetValues SessionValues(const HttpRequest& request, const std::string& group, const std::string& name,
                               const DashboardDocument& document);
    // The list of an auto-filter combo: the distinct values of its bound
    // column as the program lists them, from the live sheet's rows read
    // through the statement guard or the evaluation's rows of a pipeline.
    HttpResponse ComboItems(const HttpRequest& request, const UserRecord& viewer, const std::string& owner,
                            const std::string& group,
                            const std::string& name, std::string bytes,
                            std::shared_ptr<const DashboardDocument> parsed, size_t pane);
    // A form or request another site's page sent: its Origin is not this server.
    static bool ForeignOrigin(const HttpRequest& request);
    // The signed-in account of the browser's session cookie.
    bool Viewer(const HttpRequest& request, UserRecord& user);
    static bool MayRead(const UserRecord& user, const std::string& group);
    // The document the bytes of the dashboard read to, kept for each of its
    // versions; null with the reason it does not read.
    // The page model's panes whatever the request (PagePanes) are kept
    // beside it, made once for the version when first asked.
    struct PagePanes;
    std::shared_ptr<const DashboardDocument> Parsed(const std::string& group, const std::string& name,
                                                    const std::string& bytes, std::string& error,
                                                    std::shared_ptr<PagePanes>* panes = nullptr);

    ServerCore& m_core;
    WebFolders m_folders;
    std::map<std::string, std::pair<std::filesystem::path, std::string>> m_files; // served name -> file, type
    struct ChartCache {
        std::string document; // digest of the document the panes were made from
        int64_t version = -1; // of the group's tables then
        std::map<size_t, std::string> panes;
    };
    // The models of one version being made, and the requests waiting for them.
    struct ChartMaking {
        std::mutex lock;
        bool done = false;
        std::map<size_t, std::string> panes;
        std::vector<std::pair<size_t, HttpResponse::Send>> waiting;
    };
    std::mutex m_chartLock;
    std::map<std::string, ChartCache> m_charts; // by group and name
    std::map<std::string, std::shared_ptr<ChartMaking>> m_chartMaking; // by group, name, digest and version
    // The sheet rows the charts read, kept for their group's data version.
    std::shared_ptr<ChartRowsCache> m_chartRows;
    std::shared_ptr<HeldBytes> m_held;
    std::mutex m_documentLock;
    struct ParsedDashboard {
        std::string digest; // of the bytes
        std::shared_ptr<const DashboardDocument> document; // what they read to
        std::shared_ptr<PagePanes> panes;
    };
    std::map<std::string, ParsedDashboard> m_documents; // by group and name
    // The page models, item lists and charts laid out for a room, each made
    // once for all who ask for it while the versions it names stand.
    std::unique_ptr<class KeptAnswers> m_answers;
    EvaluationQueue m_evaluations;
    SessionWidgets m_widgets{m_core.store()};
    std::atomic<bool> m_saidMissing{false}; // the page's files are missing, and the log said so
    // Each dashboard's view is recorded on the store at most once a minute
    // from this server: a crowd's requests cost no write each.
    Log::OncePerMinute m_viewedDue;

};

// One page of a data-frame pane's rows, from offset, in the sheet's column
// names and formats.
std::string RowsPageJson(const DashboardDocument& document, const std::string& sheet, const MiniFrad& rows,
                         int64_t offset, int64_t count);
// The page of a data-frame pane whose rows its run did not work out: no
// rows, and why, in the run's own words.
std::string FailedRowsJson(const std::string& sheet, int64_t offset, const std::string& why);

// A target's path as decoded segments, as the routes read it; false for one
// that could leave the routes (".", "..", an encoded slash or zero byte, a
// bad escape).
bool WebSegments(const std::string& path, std::vector<std::string>& out);

// Helpers of the routes, for tests.
std::string UrlDecode(const std::string& text, bool& ok);
std::map<std::string, std::string> ParseForm(const std::string& text);
std::string HtmlEscape(const std::string& text);
std::string CookieValue(const std::string& header, const std::string& name);

} // namespace DataServer
