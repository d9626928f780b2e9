// The routes of the server's web side.
#include "dataserver/serve/WebRoutes.h"
#include "dataserver/serve/WebAdmission.h"
#include "dataserver/serve/WebSiteAnswers.h"

#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/ModelWriter.h"
#include "dataserver/store/DataStore.h"
#include "dataserver/store/ServerLog.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/publish/WebSessions.h"
#include "dataserver/publish/WidgetFilters.h"

#include "core/basics/Report.h"
#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/ComboList.h"
#include "data/frames/MiniFrad.h"
#include "data/frames/ShownCells.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace DataServer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";
// The query of the page a sign-in redirects to, for the program's sign-in.
constexpr const char* kSignedInQuery = "signedin";
constexpr const char* kReturnToProgram = "You are signed in. You can close this page and return to Tarvo.";

fs::path WebExecutableFolder()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

void WebSecurityHeaders(HttpResponse& r)
{
    r.headers.push_back({"X-Content-Type-Options", "nosniff"});
    r.headers.push_back({"X-Frame-Options", "DENY"});
    // Same-origin: the sign-in form posts with its real Origin (no-referrer
    // makes a browser send "null"); other sites learn nothing.
    r.headers.push_back({"Referrer-Policy", "same-origin"});
    r.headers.push_back({"Cache-Control", "no-store"});
    r.headers.push_back({"Content-Security-Policy",
                         "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
                         "frame-ancestors 'none'; form-action 'self'"});
}

HttpResponse WebReply(int status, const std::string& type, std::string body)
{
    HttpResponse r;
    r.status = status;
    r.headers.push_back({"Content-Type", type});
    WebSecurityHeaders(r);
    r.body = std::move(body);
    return r;
}

std::string WebPage(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + HtmlEscape(title) + "</title><link rel=\"stylesheet\" href=\"/web/dashboard.css\"></head>"
           "<body>" + body + "</body></html>\n";
}

HttpResponse WebMessage(int status, const std::string& title, const std::string& text)
{
    return WebReply(status, kHtml,
                WebPage(title, "<main class=\"message\"><h1>" + HtmlEscape(title) + "</h1><p id=\"message\">" +
                                HtmlEscape(text) + "</p></main>"));
}

HttpResponse WebJsonError(int status, const std::string& text)
{
    ModelWriter w;
    w.Field("error", text);
    return WebReply(status, kJson, w.Text());
}

// A page names the version of the dashboard it draws in each request ("v");
// an older page names none and is answered for the published one.
bool NamesAnotherVersion(const std::map<std::string, std::string>& query, const std::string& version)
{
    const auto named = query.find("v");
    return named != query.end() && named->second != version;
}

// The answer to a page drawing another version than the published one: it
// is loaded again whole, so that it never shows panes of two versions.
HttpResponse WebStaleVersion(const std::string& version)
{
    ModelWriter w;
    w.Field("error", "The dashboard was published again: the page shows the new version");
    w.Field("reload", true);
    w.Field("version", version);
    return WebReply(409, kJson, w.Text());
}

std::map<std::string, std::string> WebParseQuery(const std::string& query) { return ParseForm(query); }

std::string WebContentType(const std::string& file)
{
    const std::string ext = LowerAscii(fs::path(file).extension().string());
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".webp")
        return "image/webp";
    if (ext == ".bmp")
        return "image/bmp";
    return "application/octet-stream";
}

// A page address inside this site to go on to after signing in.
bool WebLocalNext(const std::string& next)
{
    return (next.rfind("/dash/", 0) == 0 || next.rfind("/ds/", 0) == 0) && next.find("//") == std::string::npos &&
           next.find('\\') == std::string::npos &&
           std::none_of(next.begin(), next.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::string WebDashboardPath(const std::string& group, const std::string& name)
{
    std::string out;
    for (unsigned char c : group + "/" + name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += char(c);
        } else {
            char e[4];
            std::snprintf(e, sizeof e, "%%%02X", c);
            out += e;
        }
    }
    return out;
}

std::string WebReadFile(const fs::path& file, bool& ok)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ok = bool(in) || in.eof();
    return bytes.str();
}

// What a browser without a session is told: why its session ended where a
// later sign-in of its account ended it, else `otherwise`.
std::string SignInFirst(Store& store, const HttpRequest& request, const std::string& otherwise)
{
    const std::string why = PushedOutText(store, CookieValue(request.cookie, kSessionCookie));
    return why.empty() ? otherwise : why;
}

} // namespace

bool WebSegments(const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string raw = path.substr(start, end - start);
        bool ok = true;
        const std::string segment = UrlDecode(raw, ok);
        if (!ok || segment == "." || segment == ".." || segment.find('/') != std::string::npos ||
            segment.find('\\') != std::string::npos || segment.find('\0') != std::string::npos)
            return false;
        out.push_back(segment);
        start = end + 1;
    }
    return true;
}

namespace {

// The page's own files, served from its folder.
struct PageFile {
    const char* name;
    const char* type;
};
// start.js loads dashboard.js, which loads the modules after it by their
// own names.
constexpr const char* kScript = "text/javascript; charset=utf-8";
constexpr PageFile kPageFiles[] = {{"start.js", kScript},           {"dashboard.js", kScript},
                                   {"dashboard.css", "text/css; charset=utf-8"},
                                   {"favicon.png", "image/png"},    {"chart-config.mjs", kScript},
                                   {"chart-plugins.mjs", kScript},  {"diagrams.mjs", kScript},
                                   {"dom.mjs", kScript},            {"layout.mjs", kScript},
                                   {"legend.mjs", kScript},         {"looks.mjs", kScript},
                                   {"map.mjs", kScript},            {"moves.mjs", kScript},
                                   {"panes.mjs", kScript},          {"scatter3d.mjs", kScript},
                                   {"widgets.mjs", kScript}};

} // namespace

std::vector<std::string> WebPageFiles()
{
    std::vector<std::string> names;
    for (const PageFile& file : kPageFiles)
        names.push_back(file.name);
    return names;
}

WebFolders ServedWebFolders(const WebFolders& chosen)
{
    return chosen.page.empty() && chosen.libraries.empty() ? DefaultWebFolders() : chosen;
}

std::string MissingWebFiles(const WebFolders& folders)
{
    if (folders.page.empty()) {
        const fs::path exe = WebExecutableFolder();
        return "the web pages' files (dashboard.js, dashboard.css) are neither in " + (exe / "web").string() +
               " nor in " + (exe.parent_path() / "share" / "tarvo" / "web").string();
    }
    std::string missing;
    std::error_code ec;
    for (const PageFile& file : kPageFiles)
        if (!fs::is_regular_file(folders.page / file.name, ec))
            missing += (missing.empty() ? "" : ", ") + std::string(file.name);
    return missing.empty() ? std::string() : "the web pages' files " + missing + " are not in " + folders.page.string();
}

void SayMissingWebFiles(const std::string& missing)
{
    Report::Error(missing + ": dashboard pages are answered with an error until they are there");
}

WebFolders DefaultWebFolders()
{
    WebFolders folders;
    const fs::path exe = WebExecutableFolder();
    std::error_code ec;
    for (const fs::path& candidate : {exe / "web", exe.parent_path() / "share" / "tarvo" / "web"})
        if (fs::exists(candidate / "dashboard.js", ec)) {
            folders.page = candidate;
            break;
        }
    folders.libraries = "/usr/share/javascript";
    return folders;
}

std::string UrlDecode(const std::string& text, bool& ok)
{
    ok = true;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 2 >= text.size()) {
            ok = false;
            return {};
        }
        const int hi = SLib::HexDigit(text[i + 1]), lo = SLib::HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) {
            ok = false;
            return {};
        }
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::map<std::string, std::string> ParseForm(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string pair = text.substr(start, end - start);
        std::replace(pair.begin(), pair.end(), '+', ' ');
        const size_t eq = pair.find('=');
        bool okKey = true, okValue = true;
        const std::string key = UrlDecode(pair.substr(0, eq), okKey);
        const std::string value = eq == std::string::npos ? std::string() : UrlDecode(pair.substr(eq + 1), okValue);
        if (okKey && okValue && !key.empty() && !out.count(key))
            out[key] = value;
        start = end + 1;
    }
    return out;
}

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string CookieValue(const std::string& header, const std::string& name)
{
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string part = header.substr(start, end - start);
        const size_t a = part.find_first_not_of(' ');
        part = a == std::string::npos ? std::string() : part.substr(a);
        if (part.rfind(name + "=", 0) == 0)
            return part.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

// The chart cache, the answers kept and what requests hold take their
// bounds from the server's one memory total.
WebSite::WebSite(ServerCore& core, WebFolders folders)
    : m_core(core), m_folders(std::move(folders)),
      m_chartRows(std::make_shared<ChartRowsCache>(core.settings().memory.charts)),
      m_held(std::make_shared<HeldBytes>(core.settings().memory.held)),
      m_answers(std::make_unique<KeptAnswers>(size_t(core.settings().memory.answers)))
{
    // The only files served from the disk, by the names the page asks for.
    if (!m_folders.page.empty())
        for (const PageFile& file : kPageFiles)
            m_files[file.name] = {m_folders.page / file.name, file.type};
    // Missing from the start, they are the start's to say (ServerMain).
    m_saidMissing = !MissingWebFiles(m_folders).empty();
    const fs::path& lib = m_folders.libraries;
    m_files["chart.js"] = {lib / "chart.js" / "chart.min.js", "text/javascript; charset=utf-8"};
    m_files["leaflet.js"] = {lib / "leaflet" / "leaflet.js", "text/javascript; charset=utf-8"};
    m_files["leaflet.css"] = {lib / "leaflet" / "leaflet.css", "text/css; charset=utf-8"};
}

WebSite::~WebSite() = default;

HttpResponse WebSite::Serve(const HttpRequest& request)
{
    try {
        m_core.store().TakeUnavailable();
        HttpResponse response = Route(request);
        // The session is looked up again only where the route did not
        // find its account (a sign-out's is gone by now): a crowd's page
        // loads ask the store once a request, not twice.
        UserRecord user;
        if (response.account < 0 && !request.cookie.empty() && Viewer(request, user))
            response.account = user.id;
        const std::string unavailable = m_core.store().TakeUnavailable();
        if (!unavailable.empty()) {
            // The reason (the database's address, say) is the log's alone.
            Log::StoreState(unavailable);
            return WebMessage(503, "Server unavailable", StoreUnavailableText);
        }
        // A page served whole says a store that was out is back, as a
        // program's request does (a page that said the outage itself is no
        // sign that it ended).
        if (response.status != 503)
            Log::StoreState("");
        return response;
    } catch (const std::exception& e) {
        Log::RequestFailed("", "web " + request.method, e.what());
        return WebMessage(500, "Server error", std::string("The server could not answer: ") + e.what());
    }
}

bool WebSite::MayRead(const UserRecord& user, const std::string& group)
{
    return user.access == Access::Admin ||
           std::find(user.groups.begin(), user.groups.end(), group) != user.groups.end();
}

bool WebSite::ForeignOrigin(const HttpRequest& request)
{
    if (request.origin.empty())
        return false;
    const size_t scheme = request.origin.find("://");
    const std::string authority = scheme == std::string::npos ? std::string() : request.origin.substr(scheme + 3);
    return authority.empty() || authority != request.host;
}

WidgetValues WebSite::SessionValues(const HttpRequest& request, const std::string& group, const std::string& name,
                                    const DashboardDocument& document)
{
    WidgetValues values = WidgetDefaults(document);
    for (auto& [widget, value] : m_widgets.Values(CookieValue(request.cookie, kSessionCookie), group + "/" + name))
        values[widget] = std::move(value);
    return values;
}

namespace {

// Why a slider cannot take that value, "" when it can: the window's slider
// moves over its numbers from its least to its greatest (whole numbers
// alone for an integer slider), so the page's may not go past them either.
// Why the page's value for a slider is refused, "" when it is taken: a plain
// decimal number (whole for an integer slider) within the bounds as the
// program's slider reads them, or the stored position wherever it lies.
// The kept value is then the one the program's slider gives formulas.
std::string SliderRefusal(const DocumentPane& pane, std::string& value)
{
    if (pane.widgetType != "Slider" && pane.widgetType != "Slider - Integer")
        return {};
    const bool whole = pane.widgetType == "Slider - Integer";
    const SliderSettings slider = SliderOf(pane);
    const bool plain = SliderPlainNumber(value) && (!whole || value.find('.') == std::string::npos);
    const float number = plain ? std::strtof(value.c_str(), nullptr) : 0.0f;
    if (plain && std::isfinite(number) &&
        ((number >= slider.least && number <= slider.greatest) || (slider.read[0] && number == slider.position))) {
        value = SliderFormulaText(number, whole);
        return {};
    }
    return std::string("The slider's value must be ") + (whole ? "a whole number" : "a plain decimal number") +
           " from " + SLib::STR_FromNum(slider.least) + " to " + SLib::STR_FromNum(slider.greatest);
}

// The most rows of a sheet an auto list reads.
constexpr int64_t kMaxComboRows = 1000000;

} // namespace

HttpResponse WebSite::ComboItems(const HttpRequest& request, const UserRecord& viewer, const std::string& owner,
                                 const std::string& group,
                                 const std::string& name, std::string bytes,
                                 std::shared_ptr<const DashboardDocument> parsed, size_t pane)
{
    // The document kept for its version, shared: a warm list costs no copy of it.
    const DashboardDocument& document = *parsed;
    const DocumentPane& combo = document.panes[pane];
    std::string sheet;
    int64_t column = -1;
    std::vector<std::vector<std::string>> grid = combo.widgetGrid;
    // The list from rows read, or (null) the list of a column that cannot be read.
    auto answer = [type = combo.widgetType, bound = combo.widgetColumn, grid](const MiniFrad* rows, int64_t column,
                                                                    bool cut) mutable {
        const ComboList list = MakeComboList(type, bound, grid, [&](std::vector<std::string>& items) {
            if (!rows || !rows->Initialised || column >= rows->NbCols)
                return false;
            items = ColumnDistinctItems(*rows, column);
            return true;
        });
        return WebReply(200, kJson, ComboListJson(list, cut));
    };
    const auto source = BoundColumn(combo.widgetColumn, sheet, column) ? document.sources.find(sheet) : document.sources.end();
    // Only a live sheet's column lists its values, as on the desktop.
    if (source == document.sources.end() || (source->second.type != 3 && source->second.type != 4))
        return answer(nullptr, column, false);
    if (source->second.pipeline) {
        if (!InstalledDocumentEvaluator())
            return answer(nullptr, column, false);
        WidgetValues widgets = SessionValues(request, group, name, document);
        return EvaluatedPane(viewer, owner, group, name, std::move(bytes), parsed, pane, widgets,
                             [answer, sheet, column](const EvaluationQueue::Answer& evaluation) mutable {
                                 const auto table = evaluation.evaluated->tables.find(sheet);
                                 const bool read = table != evaluation.evaluated->tables.end() && table->second;
                                 return answer(read ? table->second.get() : nullptr, column, false);
                             });
    }
    std::string why;
    const std::string statement = LiveStatement(document, sheet, m_core.settings().alias, group, why);
    if (statement.empty())
        return answer(nullptr, column, false);
    // Made once for each version of the dashboard and of its group's
    // tables, whoever asks: the version is read before the rows, so rows
    // written meanwhile move it past the key.
    const std::string key = "items\n" + group + "/" + name + "\n" + document.version + "\n" +
                            std::to_string(m_core.store().DataVersion(group)) + "\n" + std::to_string(pane);
    return m_answers->Get(key, [&] {
        QueryLimits limits = m_core.settings().limits;
        limits.account = viewer.id;
        // One row more than it reads tells a column of exactly that many
        // rows, which is whole, from a longer one.
        limits.takeRows = kMaxComboRows + 1;
        MiniFrad rows;
        std::string error;
        if (!m_core.store().Query(group, statement, limits, rows, error))
            return WebJsonError(502, Log::FailedStatement("", group, error, statement));
        return answer(&rows, column, rows.NbRows > kMaxComboRows);
    });
}

HttpResponse WebSite::WidgetPost(const HttpRequest& request, const std::string& group, const std::string& name,
                                 const std::map<std::string, std::string>& query)
{
    if (request.body.size() > kMaxFormBytes)
        return WebJsonError(413, "The widget's value is too large");
    if (!ValidGroupName(group) || !ValidTableName(name))
        return WebJsonError(404, "No such dashboard");
    // Another site's page may not move this browser's widgets.
    if (ForeignOrigin(request))
        return WebJsonError(403, "Widgets are moved on this server's own page");
    UserRecord user;
    if (!Viewer(request, user))
        return WebJsonError(401, SignInFirst(m_core.store(), request, "Sign in first"));
    if (!MayRead(user, group))
        return WebJsonError(403, "You may not view the dashboards of " + group);
    std::string bytes;
    if (!m_core.store().GetDashboard(group, name, bytes))
        return WebJsonError(404, "No dashboard " + name + " in " + group);
    std::string error;
    const std::shared_ptr<const DashboardDocument> parsed = Parsed(group, name, bytes, error);
    if (!parsed)
        return WebJsonError(422, error);
    const DashboardDocument& document = *parsed;
    // A value for the panes of another version is kept for none.
    if (NamesAnotherVersion(query, document.version))
        return WebStaleVersion(document.version);
    std::map<std::string, std::string> form = ParseForm(request.body);
    const std::string& pane = form["pane"];
    const auto widget = std::find_if(document.panes.begin(), document.panes.end(), [&](const DocumentPane& p) {
        return p.name == pane && p.type == "Widget" && WebDrawsWidget(p.widgetType);
    });
    if (widget == document.panes.end())
        return WebJsonError(404, "No such widget");
    if (const std::string refusal = SliderRefusal(*widget, form["value"]); !refusal.empty())
        return WebJsonError(400, refusal);
    if (std::string why; !WidgetValueReads(widget->widgetType, form["value"], why))
        return WebJsonError(400, "The widget's value was not kept: " + why);
    const WidgetKept kept = m_widgets.Set(CookieValue(request.cookie, kSessionCookie), group + "/" + name, pane,
                                          form["value"], error);
    if (kept == WidgetKept::TooMany)
        return WebJsonError(400, "The widget's value was not kept: at most " +
                                     std::to_string(SessionWidgets::kMaxWidgetValueBytes) + " bytes a value and " +
                                     std::to_string(SessionWidgets::kMaxWidgetValues) + " widgets a dashboard");
    if (kept == WidgetKept::Failed) {
        Log::RequestFailed(user.name, "web widget",
                          "the value of " + pane + " on " + group + "/" + name + " was not kept: " + error);
        return WebJsonError(503, "The widget's value could not be kept: " + error);
    }
    // The panes the value moves, and what a date range's fields now show.
    ModelWriter w;
    w.Field("ok", true);
    if (widget->widgetType == "Date Range" || widget->widgetType == "Date & Time Range")
        w.Field("shown", DateRangeTexts(widget->widgetType, form["value"]));
    w.Key("redraw").BeginArray();
    for (size_t i : PanesTheWidgetMoves(document, *widget))
        w.Int(i);
    w.EndArray();
    return WebReply(200, kJson, w.Text());
}

bool WebSite::Viewer(const HttpRequest& request, UserRecord& user)
{
    return SessionUser(m_core.store(), CookieValue(request.cookie, kSessionCookie), 'B', user);
}

HttpResponse WebSite::Route(const HttpRequest& request)
{
    const size_t q = request.target.find('?');
    const std::string path = request.target.substr(0, q);
    const std::map<std::string, std::string> query =
        q == std::string::npos ? std::map<std::string, std::string>() : WebParseQuery(request.target.substr(q + 1));
    std::vector<std::string> parts;
    if (!WebSegments(path, parts))
        return WebMessage(400, "Bad request", "The address is not one this server answers");
    const bool get = request.method == "GET" || request.method == "HEAD";
    // What every browser asks of a site it shows.
    if (parts.size() == 1 && parts[0] == "favicon.ico" && get)
        return StaticFile("favicon.png");
    if (parts.size() >= 1 && (parts[0] == "ds" || parts[0] == "dash")) {
        if (parts.size() == 3 && get)
            return Dashboard(request, parts[1], parts[2]);
        if (parts[0] == "ds" && (parts.size() == 1 || (parts.size() == 2 && parts[1].empty()))) {
            if (!get)
                return WebMessage(405, "Not allowed", "This address only shows a page");
            const auto it = query.find("plindo");
            const std::string stamp = it == query.end() ? std::string() : it->second;
            if (stamp == "logout")
                return SignOut(request);
            UserRecord user;
            const auto signedIn = query.find(kSignedInQuery);
            if (stamp.empty() && Viewer(request, user)) {
                // Where a sign-in for the program led: whether it still waited.
                if (signedIn != query.end() && signedIn->second == "program")
                    return WebMessage(200, "Signed in", kReturnToProgram);
                if (signedIn != query.end() && signedIn->second == "late")
                    return WebMessage(200, "Signed in",
                                      "You are signed in. The Tarvo program that asked is no longer waiting: connect again.");
                return SignedInPage(user);
            }
            return SignInPage(request, stamp, {}, SignInFirst(m_core.store(), request, {}), 200);
        }
        if (parts[0] == "ds" && parts.size() == 2 && parts[1] == "signin") {
            if (request.method != "POST")
                return WebMessage(405, "Not allowed", "Sign in through the sign-in page");
            return SignInPost(request);
        }
        return WebMessage(404, "Not found", "No such page");
    }
    // /web/api/widget/G/N: a widget's value, posted.
    if (parts.size() == 5 && parts[0] == "web" && parts[1] == "api" && parts[2] == "widget") {
        if (request.method != "POST")
            return WebMessage(405, "Not allowed", "A widget's value is posted");
        return WidgetPost(request, parts[3], parts[4], query);
    }
    if (parts.size() >= 2 && parts[0] == "web") {
        if (!get)
            return WebMessage(405, "Not allowed", "This address only gives files");
        if (parts.size() >= 3 && parts[1] == "api")
            return Api(request, parts, query);
        if (parts.size() == 2)
            return StaticFile(parts[1]);
    }
    return WebMessage(404, "Not found", "No such page");
}

HttpResponse WebSite::StaticFile(const std::string& name)
{
    const auto it = m_files.find(name);
    if (it == m_files.end())
        return WebMessage(404, "Not found", "No such file");
    bool ok = false;
    std::string bytes = WebReadFile(it->second.first, ok);
    if (!ok || bytes.empty())
        return WebMessage(404, "Not found", "The server's installation lacks " + name);
    HttpResponse r = WebReply(200, it->second.second, std::move(bytes));
    // The page's files change with the server; a browser asks again after a day.
    for (auto& [key, value] : r.headers)
        if (key == "Cache-Control")
            value = "max-age=86400";
    return r;
}

HttpResponse WebSite::SignInPage(const HttpRequest& request, const std::string& stamp, const std::string& next,
                                 const std::string& message, int status)
{
    (void)request;
    std::string body = "<main class=\"signin\"><h1>Sign in to Tarvo</h1>";
    if (!stamp.empty())
        body += "<p class=\"note\">Signing in here also signs in the Tarvo program that opened this page.</p>";
    body += "<form method=\"post\" action=\"/ds/signin\" id=\"signin\">"
            "<label for=\"user\">User name</label><input id=\"user\" name=\"user\" autocomplete=\"username\" "
            "autofocus required>"
            "<label for=\"password\">Password</label><input id=\"password\" name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\" required>"
            "<input type=\"hidden\" name=\"stamp\" value=\"" + HtmlEscape(stamp) + "\">"
            "<input type=\"hidden\" name=\"next\" value=\"" + HtmlEscape(next) + "\">"
            "<p id=\"message\" class=\"error\">" + HtmlEscape(message) + "</p>"
            "<button type=\"submit\" id=\"login\">LOG IN</button></form></main>";
    return WebReply(status, kHtml, WebPage("Sign in", body));
}

HttpResponse WebSite::SignInPost(const HttpRequest& request)
{
    if (request.body.size() > kMaxFormBytes)
        return WebMessage(413, "Too large", "The sign-in form is too large");
    // A form another site posts would sign this browser in to an account of
    // that site's choosing: only this server's own page signs in.
    std::map<std::string, std::string> form = ParseForm(request.body);
    const std::string name = form["user"], stamp = form["stamp"];
    std::string& password = form["password"];
    if (ForeignOrigin(request)) {
        OPENSSL_cleanse(password.data(), password.size());
        Log::SignInRefused(name, request.address, "a sign-in form posted from " + request.origin);
        return WebMessage(403, "Not allowed", "Sign in on this server's own sign-in page.");
    }
    std::string next = form["next"];
    if (!WebLocalNext(next))
        next.clear();
    Store& store = m_core.store();
    UserRecord user;
    bool accepted = false;
    store.TakeUnavailable();
    if (!name.empty() && !password.empty() && name.size() <= 128 && password.size() <= 1024) {
        // A name without an account costs the same check as a wrong password.
        const bool known = store.FindUser(name, user);
        if (known || !store.Unreachable())
            accepted = VerifyPassword(password, known ? user.passwordHash : DecoyHash()) && known;
    }
    OPENSSL_cleanse(password.data(), password.size());
    if (!accepted && store.Unreachable()) {
        // Nothing was checked: the page says the store is unavailable and no
        // failure is counted against the name or the address.
        const std::string unavailable = store.TakeUnavailable();
        Log::SignInRefused(name, request.address, "the store is unavailable, the web sign-in was not checked");
        Log::StoreState(unavailable);
        return SignInPage(request, stamp, next, StoreUnavailableText, 503);
    }
    if (!accepted) {
        Log::SignInRefused(name, request.address, "wrong name or password on the web sign-in page");
        HttpResponse r = SignInPage(request, stamp, next, kSignInRefused, 401);
        r.delay = m_core.throttle().Failed(name, request.address);
        return r;
    }
    // As the program's sign-in: a password checked needs no write, and a
    // store that cannot take one (a full disk) leaves the session in this
    // server's memory.
    std::string error;
    std::string token = OpenSession(store, user, 'B', error);
    if (token.empty()) {
        Report::Warning("web sign-in of " + Log::Quoted(user.name) +
                        " not recorded, the account signs in all the same: " + error);
        token = OpenUnrecordedSession(user, 'B');
        store.TakeUnavailable();
    }
    Log::SignedIn(user.name, request.address, "web");
    // Answered with a redirect to a page that is only read, so that a
    // reload of what the browser shows sends the password no more.
    std::string to = next.empty() ? "/ds/" : next;
    if (!stamp.empty())
        to = std::string("/ds/?") + kSignedInQuery + "=" + (m_core.CompleteBrowserSignIn(stamp, user.name) ? "program" : "late");
    HttpResponse r = WebReply(303, kHtml, WebPage("Signed in", "<p><a href=\"" + HtmlEscape(to) + "\">Continue</a></p>"));
    r.headers.push_back({"Location", to});
    r.opened = token;
    r.openedAccount = user.id;
    r.headers.push_back({"Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; Max-Age=" +
                                           std::to_string(kBrowserSessionSeconds) + "; HttpOnly; SameSite=Strict" +
                                           (request.secure ? "; Secure" : "")});
    return r;
}

HttpResponse WebSite::SignedInPage(const UserRecord& user)
{
    std::string list;
    for (const DashboardEntry& entry : m_core.store().Dashboards())
        if (MayRead(user, entry.group))
            list += "<li><a href=\"/dash/" + HtmlEscape(WebDashboardPath(entry.group, entry.name)) + "\">" +
                    HtmlEscape(entry.name) + "</a> <span class=\"note\">" + HtmlEscape(entry.group) + "</span></li>";
    std::string body = "<main class=\"message\"><h1>Signed in</h1><p id=\"message\">You are signed in as " +
                       HtmlEscape(user.name) + ".</p>";
    body += list.empty() ? "<p id=\"dashboards\">No dashboard is published to your groups yet.</p>"
                         : "<h2>Dashboards</h2><ul id=\"dashboards\">" + list + "</ul>";
    body += "<p><a href=\"/ds/?plindo=logout\" id=\"signout\">Sign out</a></p></main>";
    return WebReply(200, kHtml, WebPage("Signed in", body));
}

HttpResponse WebSite::SignOut(const HttpRequest& request)
{
    CloseSession(m_core.store(), CookieValue(request.cookie, kSessionCookie));
    HttpResponse r = WebMessage(200, "Signed out", "You are signed out.");
    r.headers.push_back({"Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                           (request.secure ? "; Secure" : "")});
    return r;
}

HttpResponse WebSite::Dashboard(const HttpRequest& request, const std::string& group, const std::string& name)
{
    if (!ValidGroupName(group) || !ValidTableName(name))
        return WebMessage(404, "Not found", "No such dashboard");
    // Without its script the page would say "Loading" for ever. The browser
    // is told the server cannot show it; the log (once while they are
    // missing) says which files are missing where.
    const std::string missing = MissingWebFiles(m_folders);
    if (!missing.empty()) {
        if (!m_saidMissing.exchange(true))
            SayMissingWebFiles(missing);
        return WebMessage(503, "Dashboards unavailable",
                          "This server cannot show dashboards: its installation lacks the web pages' files. "
                          "Its log says which.");
    }
    m_saidMissing = false;
    UserRecord user;
    if (!Viewer(request, user))
        return SignInPage(request, {}, "/" + std::string(request.target.rfind("/ds/", 0) == 0 ? "ds" : "dash") + "/" +
                                           WebDashboardPath(group, name),
                          SignInFirst(m_core.store(), request, {}), 401);
    if (!MayRead(user, group))
        return WebMessage(403, "Not allowed", "You may not view the dashboards of " + group + ".");
    std::string document;
    if (!m_core.store().GetDashboard(group, name, document))
        return WebMessage(404, "Not found", "No dashboard " + name + " in " + group);
    const std::string body =
        "<div id=\"dashboard\" data-group=\"" + HtmlEscape(group) + "\" data-name=\"" + HtmlEscape(name) +
        "\"><p class=\"loading\">Loading " + HtmlEscape(name) + "…</p></div>"
        "<link rel=\"stylesheet\" href=\"/web/leaflet.css\"><script src=\"/web/chart.js\"></script>"
        "<script src=\"/web/leaflet.js\"></script><script src=\"/web/start.js\"></script>";
    return WebReply(200, kHtml, WebPage(name, body));
}

namespace {

// The most dashboards whose chart panes are kept made.
constexpr size_t kMaxCachedDashboards = 256;

} // namespace

void WebSite::ChargeTo(std::shared_ptr<HeldBytes> held)
{
    if (held)
        m_held = std::move(held);
}

RowsCharge WebSite::ChargeOf(int64_t account) const
{
    std::shared_ptr<HeldBytes> held = m_held;
    RowsCharge charge;
    charge.take = [held, account](uint64_t want, std::string& why) { return held->Take(account, want, 1, why); };
    charge.settle = [held, account](uint64_t taken, uint64_t bytes) { held->Settle(account, taken, bytes); };
    charge.give = [held, account](uint64_t bytes) { held->Give(account, bytes); };
    return charge;
}

HttpResponse WebSite::ChartPane(const UserRecord& viewer, const std::string& group, const std::string& name,
                                const DashboardDocument& document, size_t pane)
{
    const int64_t account = viewer.id;
    const std::string key = group + "/" + name;
    // The version of the published bytes the document was read from.
    const std::string& digest = document.version;
    // The version is read before the rows: rows written meanwhile move it
    // past what the cache records, and the next request makes them again.
    const int64_t version = m_core.store().DataVersion(group);
    const std::string makingKey = key + "\n" + digest + "\n" + std::to_string(version);
    const auto reply = [](const std::map<size_t, std::string>& panes, size_t which) {
        const auto made = panes.find(which);
        return made == panes.end() ? WebJsonError(404, "No such chart pane") : WebReply(200, kJson, made->second);
    };
    std::shared_ptr<ChartMaking> making;
    {
        std::lock_guard<std::mutex> lock(m_chartLock);
        const auto found = m_charts.find(key);
        if (found != m_charts.end() && found->second.document == digest && found->second.version == version) {
            const auto made = found->second.panes.find(pane);
            if (made != found->second.panes.end())
                return WebReply(200, kJson, made->second);
        }
        // Being made for another request: this one waits for those models,
        // holding no worker (a crowd on a fresh dashboard makes them once).
        const auto other = m_chartMaking.find(makingKey);
        if (other != m_chartMaking.end()) {
            HttpResponse r;
            r.later = [making = other->second, pane, reply](HttpResponse::Send send) {
                std::unique_lock<std::mutex> lock(making->lock);
                if (!making->done) {
                    making->waiting.emplace_back(pane, std::move(send));
                    return;
                }
                lock.unlock();
                send(reply(making->panes, pane));
            };
            return r;
        }
        making = std::make_shared<ChartMaking>();
        m_chartMaking[makingKey] = making;
    }
    // Every chart pane of the dashboard at once, each sheet read once; the
    // requests that came meanwhile get theirs when it is done, even when
    // making them failed.
    ChartCache made;
    made.document = digest;
    made.version = version;
    std::vector<std::pair<size_t, HttpResponse::Send>> waiting;
    const auto finish = [&](bool ok) {
        {
            std::lock_guard<std::mutex> lock(m_chartLock);
            m_chartMaking.erase(makingKey);
            if (ok) {
                if (m_charts.size() >= kMaxCachedDashboards && !m_charts.count(key))
                    m_charts.erase(m_charts.begin());
                m_charts[key] = made;
            }
        }
        std::lock_guard<std::mutex> lock(making->lock);
        making->done = true;
        making->panes = made.panes;
        waiting.swap(making->waiting);
    };
    try {
        LiveSheets sheets(m_core.store(), document, m_core.settings().alias, group, m_core.settings().limits, nullptr,
                          m_chartRows.get());
        sheets.SetDashboard(name);
        sheets.ChargeTo(ChargeOf(account));
        // The charts that read what an evaluation makes are made by it, per
        // widget values; the others here, the same for every viewer.
        const bool evaluates = NeedsEvaluation(document) && InstalledDocumentEvaluator();
        made.panes = ChartPanesJson(document, sheets, [&](const std::string& chart) {
            return evaluates && ChartReadsEvaluation(document, chart);
        });
        if (!sheets.Why().empty())
            Log::RequestFailed(viewer.name, "web charts of " + key, sheets.Why());
    } catch (...) {
        made.panes.clear();
        finish(false);
        for (auto& [which, send] : waiting)
            send(WebJsonError(500, "The chart could not be made"));
        throw;
    }
    finish(true);
    for (auto& [which, send] : waiting)
        send(reply(made.panes, which));
    return reply(made.panes, pane);
}

struct WebSite::PagePanes {
    std::once_flag made;
    std::vector<ShownPane> shown;
    // The model last made, whatever its size (one too large for the kept
    // answers is kept here, beside its document), and its key.
    std::mutex lock;
    std::string lastKey;
    std::shared_ptr<const std::string> last;
};

std::shared_ptr<const DashboardDocument> WebSite::Parsed(const std::string& group, const std::string& name,
                                                         const std::string& bytes, std::string& error,
                                                         std::shared_ptr<PagePanes>* panes)
{
    const std::string key = group + "/" + name;
    const std::string digest = DocumentVersion(bytes);
    {
        std::lock_guard<std::mutex> lock(m_documentLock);
        const auto found = m_documents.find(key);
        if (found != m_documents.end() && found->second.digest == digest) {
            if (panes)
                *panes = found->second.panes;
            return found->second.document;
        }
    }
    auto document = std::make_shared<DashboardDocument>();
    if (!ReadDashboardDocument(bytes, *document, error))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_documentLock);
    if (m_documents.size() >= kMaxCachedDashboards && !m_documents.count(key))
        m_documents.erase(m_documents.begin());
    ParsedDashboard& kept = m_documents[key];
    kept = {digest, document, std::make_shared<PagePanes>()};
    if (panes)
        *panes = kept.panes;
    return document;
}

std::string WebSite::EvaluationOwner(const HttpRequest& request, const UserRecord& user)
{
    const std::string session = CookieValue(request.cookie, kSessionCookie);
    return session.empty() ? "account " + user.name : "session " + session;
}

HttpResponse WebSite::EvaluatedPane(const UserRecord& viewer, const std::string& owner, const std::string& group,
                                    const std::string& name,
                                    std::string bytes,
                                    std::shared_ptr<const DashboardDocument> document, size_t pane,
                                    const WidgetValues& widgets, FromEvaluation made)
{
    if (!InstalledDocumentEvaluator())
        return WebJsonError(503, "This server evaluates no dashboards: the pane cannot be shown");
    // The version is read before the evaluation reads any rows: rows written
    // meanwhile move it past the key, and the next request evaluates again.
    const int64_t version = m_core.store().DataVersion(group);
    std::string key = group + "/" + name + "\n" + document->version + "\n" + std::to_string(version);
    // Each name and value after its length, so that no two sets of values
    // make one key.
    for (const auto& [widget, value] : widgets)
        key += "\n" + std::to_string(widget.size()) + ":" + widget + std::to_string(value.size()) + ":" + value;
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    HttpResponse r;
    const int64_t account = viewer.id;
    r.later = [this, account, user = viewer.name, owner, key, group, name, shared, document, pane, widgets,
               made](HttpResponse::Send send) {
        auto job = [this, account, user, group, name, shared, document, widgets] {
            EvaluationQueue::Answer answer;
            DocumentEvaluator* evaluator = InstalledDocumentEvaluator();
            if (!evaluator) {
                answer.text = "This server evaluates no dashboards";
                return answer;
            }
            const ServerSettings& settings = m_core.settings();
            auto result = std::make_shared<EvaluatedDocument>();
            EvaluatedDocument& evaluated = *result;
            answer.evaluated = result;
            const WidgetValues formulas = FormulaValues(*document, widgets);
            QueryLimits limits = settings.limits;
            limits.account = account;
            const EvaluationInput input{*document, *shared, m_core.store(), settings.alias, group, limits, formulas};
            if (!evaluator->Evaluate(input, evaluated, answer.text)) {
                Log::RequestFailed(user, "web evaluation of " + group + "/" + name, answer.text);
                return answer;
            }
            // Every pane of the dashboard that needs the evaluation, at once.
            LiveSheets sheets(m_core.store(), *document, settings.alias, group, limits, &evaluated,
                              m_chartRows.get());
            // A map reads its shapes from the published dashboard's files.
            sheets.SetDashboard(name);
            sheets.ChargeTo(ChargeOf(account));
            // A chart that reads nothing the evaluation makes is made apart
            // from it, once for every viewer whatever their widgets.
            answer.panes = ChartPanesJson(*document, sheets, [&](const std::string& chart) {
                return !ChartReadsEvaluation(*document, chart);
            });
            for (size_t i = 0; i < document->panes.size(); ++i) {
                const DocumentPane& entry = document->panes[i];
                if (document->charts.count(entry.sheet))
                    continue;
                if (entry.type == "SpreadSheet" && document->areas.count(entry.sheet))
                    answer.panes[i] = AreaPaneJson(*document, entry.sheet, evaluated);
                else if (evaluated.cards.count(i))
                    answer.panes[i] = CardPaneJson(*document, i, evaluated);
            }
            if (!sheets.Why().empty())
                Log::RequestFailed(user, "web evaluation of " + group + "/" + name, sheets.Why());
            answer.ok = true;
            return answer;
        };
        m_evaluations.Request(key, owner, job, [send, pane, made](const EvaluationQueue::Answer& answer) {
            if (!answer.ok) {
                // A refusal of the moment says so: the page asks again.
                HttpResponse refused = WebJsonError(503, answer.text);
                if (answer.again)
                    refused.headers.push_back({"Retry-After", "1"});
                send(std::move(refused));
                return;
            }
            if (made) {
                // Made once for all who ask the same (a kept answer) may
                // come later.
                HttpResponse response = made(answer);
                if (response.later)
                    response.later(send);
                else
                    send(std::move(response));
                return;
            }
            const auto made = answer.panes.find(pane);
            send(made == answer.panes.end() ? WebJsonError(404, "No such pane") : WebReply(200, kJson, made->second));
        });
    };
    return r;
}

HttpResponse WebSite::CloudPane(const HttpRequest& request, const UserRecord& user, const std::string& group,
                                const std::string& name, std::string bytes,
                                std::shared_ptr<const DashboardDocument> document, size_t pane, float width, float height)
{
    const ChartRoom room{width, height, document->panes[pane].pad, document->paneStretch};
    // A chart laid out for its room is made for that room.
    const std::string sheet = document->panes[pane].sheet;
    const int64_t account = user.id;
    const auto make = [this, account, document, group, name, sheet, room](const EvaluatedDocument* evaluated) {
        const ServerSettings& settings = m_core.settings();
        QueryLimits limits = settings.limits;
        limits.account = account;
        LiveSheets sheets(m_core.store(), *document, settings.alias, group, limits, evaluated, m_chartRows.get());
        sheets.SetDashboard(name);
        sheets.ChargeTo(ChargeOf(account));
        return WebReply(200, kJson, ChartPaneJson(*document, sheet, sheets, room));
    };
    // The model is the same for every viewer of this room: made once for
    // each version of the dashboard and of its group's tables (read before
    // the rows), and, when it reads what an evaluation makes, for each set
    // of widget values.
    std::ostringstream key;
    key.precision(9);
    key << "room\n" << group << "/" << name << "\n" << document->version << "\n" << m_core.store().DataVersion(group)
        << "\n" << pane << "\n" << width << " " << height;
    if (!NeedsEvaluation(*document) || !InstalledDocumentEvaluator() || !ChartReadsEvaluation(*document, sheet))
        return m_answers->Get(key.str(), [&] { return make(nullptr); });
    const WidgetValues widgets = SessionValues(request, group, name, *document);
    for (const auto& [widget, value] : widgets)
        key << "\n" << widget.size() << ":" << widget << value.size() << ":" << value;
    return EvaluatedPane(user, EvaluationOwner(request, user), group, name, std::move(bytes), document, pane,
                         widgets, [this, make, kept = key.str()](const EvaluationQueue::Answer& answer) {
                             return m_answers->Get(kept, [&] { return make(answer.evaluated.get()); });
                         });
}

namespace {

// The pane a request's path names by its index in the document, null for
// no such pane (index gets the index).
const DocumentPane* PaneAt(const DashboardDocument& document, const std::string& text, size_t& index)
{
    char* stop = nullptr;
    const long pane = std::strtol(text.c_str(), &stop, 10);
    if (text.empty() || *stop || pane < 0 || size_t(pane) >= document.panes.size())
        return nullptr;
    index = size_t(pane);
    return &document.panes[index];
}

} // namespace

namespace {

// A size the page sends: its window's for the panes' boxes along a browser
// fit, a chart's room for a word cloud; 0 when it sent none that reads.
double SizeParameter(const std::map<std::string, std::string>& query, const char* key)
{
    const auto it = query.find(key);
    const double v = it == query.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
    return std::isfinite(v) && v > 0 ? std::min(v, 100000.0) : 0.0;
}

// A whole number the page sends, or fallback when it sent none; -1 when what
// it sent is not one.
int64_t CountParameter(const std::map<std::string, std::string>& query, const char* key, int64_t fallback)
{
    const auto it = query.find(key);
    if (it == query.end())
        return fallback;
    char* stop = nullptr;
    const long long v = std::strtoll(it->second.c_str(), &stop, 10);
    return it->second.empty() || *stop || v < 0 ? int64_t(-1) : int64_t(v);
}

} // namespace

// One signed-in viewer's request of a dashboard's API, with the document it
// reads.
struct WebSite::ApiCall {
    const HttpRequest& request;
    const UserRecord& user;
    const std::string& group;
    const std::string& name;
    const std::map<std::string, std::string>& query;
    std::string bytes;
    std::shared_ptr<const DashboardDocument> parsed;
    std::shared_ptr<PagePanes> panes;
};

HttpResponse WebSite::Api(const HttpRequest& request, const std::vector<std::string>& parts,
                          const std::map<std::string, std::string>& query)
{
    // What a signed-in viewer of group G reads of its dashboard N (PANE is
    // the pane's index in the document):
    //   /web/api/dash/G/N?w=&h=          the dashboard's model, its panes fitted to the window
    //   /web/api/asset/G/N/FILE          a picture the dashboard shows
    //   /web/api/items/G/N/PANE          an auto-filter combo's items
    //   /web/api/chart/G/N/PANE          a chart pane's model
    //   /web/api/area/G/N/PANE           a worksheet area pane's model
    //   /web/api/card/G/N/PANE           a card's value worked out from its formula
    //   /web/api/rows/G/N/PANE?offset=&count=   a page of a table pane's rows
    // A widget's value is posted to /web/api/widget/G/N (WidgetPost). Each
    // may name the version of the dashboard the page draws (v=, the
    // model's "version"): another than the published one is answered with
    // WebStaleVersion.
    if (parts.size() < 5 || !ValidGroupName(parts[3]) || !ValidTableName(parts[4]))
        return WebJsonError(404, "No such dashboard");
    const std::string& group = parts[3];
    UserRecord user;
    if (!Viewer(request, user))
        return WebJsonError(401, SignInFirst(m_core.store(), request, "Sign in first"));
    HttpResponse answer = MayRead(user, group) ? ViewerApi(request, user, parts, query)
                                               : WebJsonError(403, "You may not view the dashboards of " + group);
    answer.account = user.id;
    return answer;
}

HttpResponse WebSite::ViewerApi(const HttpRequest& request, const UserRecord& user, const std::vector<std::string>& parts,
                                const std::map<std::string, std::string>& query)
{
    const std::string &kind = parts[2], &group = parts[3], &name = parts[4];
    Store& store = m_core.store();
    if (kind == "asset" && parts.size() == 6) {
        std::string bytes;
        if (query.count("v") && store.GetDashboard(group, name, bytes)) {
            if (const std::string version = DocumentVersion(bytes); NamesAnotherVersion(query, version))
                return WebStaleVersion(version);
        }
        if (!store.GetDashboardFile(group, name, "asset", parts[5], bytes))
            return WebJsonError(404, "No such picture");
        return WebReply(200, WebContentType(parts[5]), std::move(bytes));
    }
    ApiCall call{request, user, group, name, query, {}, nullptr, nullptr};
    if (!store.GetDashboard(group, name, call.bytes))
        return WebJsonError(404, "No dashboard " + name + " in " + group);
    // Which dashboards are being viewed, for the servers that start to read
    // their tables first.
    if (std::string error; m_viewedDue.Due(group + "/" + name) &&
                           !store.RecordViewed(group, name, int64_t(std::time(nullptr)), error))
        Log::RequestFailed(user.name, "web dashboard " + group + "/" + name, "its view was not recorded: " + error);
    // Parsed once for each version of the document, whatever its pages ask.
    std::string error;
    call.parsed = Parsed(group, name, call.bytes, error, &call.panes);
    if (!call.parsed) {
        Log::RequestFailed(user.name, "web dashboard " + group + "/" + name, error);
        return WebJsonError(422, error);
    }
    if (NamesAnotherVersion(query, call.parsed->version))
        return WebStaleVersion(call.parsed->version);
    if (kind == "dash" && parts.size() == 5)
        return DashboardModel(call);
    if (kind == "items" && parts.size() == 6) {
        size_t pane = 0;
        const DocumentPane* widget = PaneAt(*call.parsed, parts[5], pane);
        if (!widget || widget->type != "Widget" ||
            (widget->widgetType != "Combo - Auto Filter" && widget->widgetType != "Checkbox Combo - Auto Filter"))
            return WebJsonError(404, "No such auto-filter combo");
        return ComboItems(request, user, EvaluationOwner(request, user), group, name, std::move(call.bytes),
                          call.parsed, pane);
    }
    if ((kind == "chart" || kind == "area" || kind == "card") && parts.size() == 6)
        return PaneModel(call, kind, parts[5]);
    if (kind != "rows" || parts.size() != 6)
        return WebJsonError(404, "No such request");
    return RowsPage(call, parts[5]);
}

HttpResponse WebSite::DashboardModel(ApiCall& call)
{
    const DashboardDocument& document = *call.parsed;
    // How each pane is shown, once for the version: its pictures are looked
    // for once.
    PagePanes& panes = *call.panes;
    std::call_once(panes.made, [&] {
        std::set<std::string> assets;
        for (const DocumentPane& shown : document.panes) {
            std::string ignored;
            if (!shown.picture.empty() && !assets.count(shown.picture) &&
                m_core.store().GetDashboardFile(call.group, call.name, "asset", shown.picture, ignored))
                assets.insert(shown.picture);
        }
        panes.shown = ShownPanes(document, m_core.settings().alias, call.group, assets);
    });
    // The model changes with the window's size only through the
    // dashboard's own, and with the session's widget values.
    const WidgetValues widgets = SessionValues(call.request, call.group, call.name, document);
    const double windowWidth = SizeParameter(call.query, "w"), windowHeight = SizeParameter(call.query, "h");
    const auto [width, height] = CanvasSize(document, windowWidth, windowHeight);
    std::ostringstream key;
    key.precision(17);
    key << "dash\n" << call.group << "/" << call.name << "\n" << document.version << "\n" << width << " " << height;
    for (const auto& [widget, value] : widgets)
        key << "\n" << widget.size() << ":" << widget << value.size() << ":" << value;
    {
        std::lock_guard<std::mutex> lock(panes.lock);
        if (panes.last && panes.lastKey == key.str())
            return WebReply(200, kJson, *panes.last);
    }
    return m_answers->Get(key.str(), [&] {
        auto text = std::make_shared<const std::string>(
            DashboardJson(document, call.group, call.name, panes.shown, widgets, windowWidth, windowHeight));
        {
            std::lock_guard<std::mutex> lock(panes.lock);
            panes.lastKey = key.str();
            panes.last = text;
        }
        return WebReply(200, kJson, *text);
    });
}

HttpResponse WebSite::PaneModel(ApiCall& call, const std::string& kind, const std::string& paneText)
{
    const DashboardDocument& document = *call.parsed;
    size_t pane = 0;
    const DocumentPane* shown = PaneAt(document, paneText, pane);
    if (kind == "chart" && (!shown || !document.charts.count(shown->sheet)))
        return WebJsonError(404, "No such chart pane");
    const auto records = shown ? document.chartRecords.find(shown->sheet) : document.chartRecords.end();
    const ChartRoom room{float(std::min<double>(SizeParameter(call.query, "w"), kMaxChartRoom)),
                         float(std::min<double>(SizeParameter(call.query, "h"), kMaxChartRoom))};
    if (kind == "chart" && records != document.chartRecords.end() &&
        ChartTakesRoom(records->second.type) && room.width > 0 && room.height > 0)
        return CloudPane(call.request, call.user, call.group, call.name, std::move(call.bytes), call.parsed, pane,
                         room.width, room.height);
    if (kind == "area" && (!shown || shown->type != "SpreadSheet" || !document.areas.count(shown->sheet)))
        return WebJsonError(404, "No such worksheet area pane");
    std::string line, code;
    if (kind == "card" && (!shown || !CardValueLine(*shown, line, code) || line[0] != '='))
        return WebJsonError(404, "No card pane with a formula");
    // A chart that reads nothing an evaluation makes is kept as on a
    // dashboard without one, whatever the viewer's widgets.
    if (kind != "chart" ||
        (NeedsEvaluation(document) && InstalledDocumentEvaluator() && ChartReadsEvaluation(document, shown->sheet))) {
        WidgetValues widgets = SessionValues(call.request, call.group, call.name, document);
        return EvaluatedPane(call.user, EvaluationOwner(call.request, call.user), call.group, call.name,
                             std::move(call.bytes), call.parsed, pane, widgets);
    }
    return ChartPane(call.user, call.group, call.name, document, pane);
}

HttpResponse WebSite::RowsPage(ApiCall& call, const std::string& paneText)
{
    const DashboardDocument& document = *call.parsed;
    size_t pane = 0;
    const DocumentPane* table = PaneAt(document, paneText, pane);
    if (!table || table->type != "DataFrame")
        return WebJsonError(404, "No such table pane");
    const int64_t offset = CountParameter(call.query, "offset", 0), count = CountParameter(call.query, "count", 100);
    if (offset < 0 || count <= 0 || count > kMaxPageRows || offset > int64_t(1) << 40)
        return WebJsonError(400, "offset is 0 or more and count 1 to " + std::to_string(kMaxPageRows));
    const std::string sheet = table->sheet;
    const auto source = document.sources.find(sheet);
    if (source != document.sources.end() && source->second.pipeline && InstalledDocumentEvaluator()) {
        // A pipeline's rows: paged from the evaluation's table.
        WidgetValues widgets = SessionValues(call.request, call.group, call.name, document);
        const std::shared_ptr<const DashboardDocument> shared = call.parsed;
        return EvaluatedPane(call.user, EvaluationOwner(call.request, call.user), call.group, call.name,
                             std::move(call.bytes), shared, pane, widgets, [shared, sheet, offset, count](const EvaluationQueue::Answer& answer) {
                                 const EvaluatedDocument& evaluated = *answer.evaluated;
                                 const auto rows = evaluated.tables.find(sheet);
                                 if (rows == evaluated.tables.end() || !rows->second) {
                                     // The evaluation answered: the pane says what its run said.
                                     const auto failed = evaluated.failed.find(sheet);
                                     return WebReply(200, kJson,
                                                     FailedRowsJson(sheet, offset,
                                                                    failed != evaluated.failed.end()
                                                                        ? failed->second
                                                                        : "The rows of " + sheet + " were not worked out"));
                                 }
                                 return WebReply(200, kJson, RowsPageJson(*shared, sheet, *rows->second, offset, count));
                             });
    }
    std::string why;
    const std::string statement = LiveStatement(document, sheet, m_core.settings().alias, call.group, why);
    if (statement.empty())
        return WebJsonError(409, why);
    QueryLimits limits = m_core.settings().limits;
    limits.account = call.user.id;
    limits.takeRows = offset + count + 1;
    MiniFrad rows;
    std::string error;
    if (!m_core.store().Query(call.group, statement, limits, rows, error))
        return WebJsonError(502, Log::FailedStatement(call.user.name, call.group, error, statement));
    return WebReply(200, kJson, RowsPageJson(document, sheet, rows, offset, count));
}

std::string FailedRowsJson(const std::string& sheet, int64_t offset, const std::string& why)
{
    ModelWriter w;
    w.Field("sheet", sheet);
    w.Field("offset", offset);
    w.Key("columns").BeginArray();
    w.EndArray();
    w.Key("rows").BeginArray();
    w.EndArray();
    w.Field("more", false);
    w.Field("why", why);
    return w.Text();
}

std::string RowsPageJson(const DashboardDocument& document, const std::string& sheet, const MiniFrad& result,
                         int64_t offset, int64_t count)
{
    const DocumentFrame* frame = document.frames.count(sheet) ? &document.frames.at(sheet) : nullptr;
    const auto typeOf = [&](int64_t c) { return c < int64_t(result.ColTypes.size()) ? result.ColTypes[size_t(c)] : TypeText; };
    ModelWriter w;
    w.Field("sheet", sheet);
    w.Field("offset", offset);
    w.Key("columns").BeginArray();
    for (int64_t c = 0; c < result.NbCols; ++c) {
        std::string shown = c < int64_t(result.ColNames.size()) ? result.ColNames[size_t(c)] : std::string();
        if (frame && c < int64_t(frame->displayNames.size()) && !frame->displayNames[size_t(c)].empty())
            shown = frame->displayNames[size_t(c)];
        const int32_t type = typeOf(c);
        w.BeginObject();
        w.Field("name", shown);
        w.Field("numeric", IsColumnTypeId(type) && column_types_lookup[type].IsNumeric);
        w.EndObject();
    }
    w.EndArray();
    // A cell as the program's table view shows it (in its column's format,
    // "NULL" for none): its text, or with the colour its column's format
    // gives it as {"t": text, "c": colour}.
    std::vector<std::string> codes(size_t(std::max<int64_t>(result.NbCols, 0)));
    std::vector<IO_Datetimes::DateTimeSpec> dates(codes.size());
    for (size_t c = 0; c < codes.size(); ++c) {
        if (frame && c < frame->codes.size())
            codes[c] = frame->codes[c];
        dates[c].Set(codes[c]);
    }
    ShownCells cells;
    w.Key("rows").BeginArray();
    const int64_t last = std::min<int64_t>(result.NbRows, offset + count);
    for (int64_t r = offset; r < last; ++r) {
        w.BeginArray();
        for (int64_t c = 0; c < result.NbCols; ++c) {
            std::string text;
            int colour = -1;
            if (!cells.Text(result, c, r, codes[size_t(c)], &dates[size_t(c)], text, colour))
                text.clear();
            if (colour < 0) {
                w.String(text);
                continue;
            }
            w.BeginObject();
            w.Field("t", text);
            w.ColorField("c", colour & 0xFFFFFF);
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndArray();
    w.Field("more", result.NbRows > offset + count);
    return w.Text();
}

} // namespace DataServer
