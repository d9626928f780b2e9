#include "dataserver/publish/ChartModelParts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartSeries.h"
#include "data/looks/FontMeasure.h"
#include "data/values/FormatCode.h"

#include <cmath>

namespace DataServer::ChartModel {

std::string FormatCodeOf(LiveSheets& sheets, const std::string& link)
{
    if (ChartSeries::TextKind(link) != 2)
        return {};
    const std::vector<ChartSeries::LinkReference> references = ChartSeries::LinkReferences(link);
    return references.empty() ? std::string() : sheets.ColumnFormat(references.front().sheet, references.front().col0);
}

// The values of a series text, each also as the text its format shows.
std::vector<double> Values(LiveSheets& sheets, const std::string& text, std::vector<std::string>* shown, bool& error)
{
    ChartSeries::LinkRead read = ChartSeries::SeriesNumbers(text, sheets, -1, false);
    error = error || read.error;
    if (shown)
        *shown = ShownValues(sheets, text, read.values);
    return std::move(read.values);
}

std::vector<std::string> ShownValues(LiveSheets& sheets, const std::string& text, const std::vector<double>& values)
{
    const std::string code = FormatCodeOf(sheets, text);
    FormatCode formatter;
    std::vector<std::string> shown;
    shown.reserve(values.size());
    for (double v : values) {
        std::string out;
        const std::string plain = std::isnan(v) ? std::string() : SLib::STR_FromNum(v);
        if (code.empty() || plain.empty() || !formatter.ApplyFormat(plain, code, out))
            out = plain;
        shown.push_back(out);
    }
    return shown;
}

void FontModel(ModelWriter& w, const char* key, const FontOptions& f)
{
    Object(w, key, [&] {
        w.Field("size", double(f.Size));
        // The size a text in the font is measured and drawn at is its line's
        // height; the page's font size is the font's em at that height.
        w.Field("em", FontMeasure::Default().EmSize(f.Size));
        w.ColorField("color", f.Color);
        w.Field("bold", f.Bold);
        w.Field("italic", f.Italic);
    });
}

void FloatsField(ModelWriter& w, const char* key, std::initializer_list<float> values)
{
    w.Key(key).BeginArray();
    for (const float v : values)
        w.Float(v);
    w.EndArray();
}

std::string Unavailable(const std::string& sheet, const std::string& reason)
{
    ModelWriter w;
    w.Field("sheet", sheet);
    w.Field("show", "unavailable");
    w.Field("reason", reason);
    return w.Text();
}

void Because(std::string& why, const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; }

// The fields every chart's model starts with; a title may be a link to the
// cell that holds it.
void ChartHead(ModelWriter& w, const std::string& sheet, const char* kind, const ChartBase& d, LiveSheets& sheets)
{
    w.Field("sheet", sheet);
    w.Field("show", "chart");
    w.Field("kind", kind);
    w.Field("title", d.ShowTitle ? ChartSeries::SeriesName(d.Title, sheets) : std::string());
    FontModel(w, "titleFont", d.TitleFont);
    w.ColorField("background", d.Layout.HasBkgdFill ? d.Layout.BkgdFill.Color : -1);
}

} // namespace DataServer::ChartModel
