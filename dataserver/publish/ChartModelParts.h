// What the chart models of the web page share: the pieces every kind's
// model is written with (a font, an object's members, the head every
// chart model starts with, an unavailable pane), the values of a series
// link, and the map's model, which is written apart from the other kinds.
#pragma once

#include "data/records/ChartBase.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/ModelWriter.h"
#include "dataserver/publish/WebCharts.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace DataServer::ChartModel {

// The members of an object: key, then the object its fields write.
template <class Fields>
void Object(ModelWriter& w, const char* key, Fields fields)
{
    w.Key(key).BeginObject();
    fields();
    w.EndObject();
}

void FontModel(ModelWriter& w, const char* key, const FontOptions& f);

// A list of floats under key.
void FloatsField(ModelWriter& w, const char* key, std::initializer_list<float> values);

// The format code of the column a series link reads, "" for none.
std::string FormatCodeOf(LiveSheets& sheets, const std::string& link);

// The values of a series text, each also as the text its format shows.
std::vector<double> Values(LiveSheets& sheets, const std::string& text, std::vector<std::string>* shown, bool& error);
// Values of a series text as the text its format shows.
std::vector<std::string> ShownValues(LiveSheets& sheets, const std::string& text, const std::vector<double>& values);

// The model of a pane that cannot be shown, with the reason.
std::string Unavailable(const std::string& sheet, const std::string& reason);

// A reason added to why, after a "; " when why holds one.
void Because(std::string& why, const std::string& reason);

// The fields every chart's model starts with; a title may be a link to the
// cell that holds it.
void ChartHead(ModelWriter& w, const std::string& sheet, const char* kind, const ChartBase& d, LiveSheets& sheets);

inline constexpr const char* kPastColumns = "A series link reaches past the columns of its sheet";

// A map: its shape layers from their published caches and its coordinate
// layers; unavailable when it shows no layer.
std::string MapPane(const std::string& sheet, const DocumentChart& chart, LiveSheets& sheets);

} // namespace DataServer::ChartModel
