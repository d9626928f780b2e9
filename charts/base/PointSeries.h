// The point series the scatter, 3-D scatter and bubble layouts show: each
// point's values on two or three axes with their extremes, and what every
// one of those layouts does with them (cutting the lists to one length,
// widening the extremes, blending one time step towards the next).
#pragma once

#include <cfloat>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/records/TextList.h"

// A list of a scatter series (the values of one axis, the point labels),
// never written once made: the chart sheet's layout and every dashboard pane
// showing the chart hold the same list, and it is given back when the last
// of them lets go. A change makes a new list; a holder keeps the one it had
// until it takes the new.
template <class T> class SharedList {
public:
    SharedList() = default;
    SharedList(std::vector<T> items) { *this = std::move(items); }
    SharedList& operator=(std::vector<T> items)
    {
        Shared = items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items));
        return *this;
    }

    const std::vector<T>& Values() const { return Shared ? *Shared : Empty(); }
    operator const std::vector<T>&() const { return Values(); }
    size_t size() const { return Values().size(); }
    bool empty() const { return Values().empty(); }
    const T& operator[](size_t i) const { return Values()[i]; }
    typename std::vector<T>::const_iterator begin() const { return Values().begin(); }
    typename std::vector<T>::const_iterator end() const { return Values().end(); }
    bool operator==(const std::vector<T>& other) const { return Values() == other; }

    // The first n items: the same list when it holds no more, else a new one.
    void Cut(size_t n)
    {
        if (n < size())
            *this = std::vector<T>(begin(), begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Lets go of the list: empty from here on.
    void clear() { Shared.reset(); }
    // How many hold this list (0 for none).
    long Holders() const { return Shared.use_count(); }

private:
    static const std::vector<T>& Empty()
    {
        static const std::vector<T> none;
        return none;
    }
    std::shared_ptr<const std::vector<T>> Shared;
};

using PointValues = SharedList<double>;
// The labels of a series' points, packed when read from a table.
using PointLabelList = TextList;

// The X position of every point of a line: a list of its own, or, where the
// positions are the points' row numbers 0, 1, ... n-1 (a category axis, or
// labels that number the rows), only their count. Like SharedList it is
// never written once made, and its copies hold the same list.
class PositionList {
public:
    PositionList() = default;
    PositionList(std::vector<double> positions) { *this = std::move(positions); }
    // Positions that are the row numbers keep only their count.
    PositionList& operator=(std::vector<double> positions);
    static PositionList RowNumbers(size_t count);

    size_t size() const { return Rows > 0 ? Rows : List.size(); }
    bool empty() const { return size() == 0; }
    // The position of point i (i below size()).
    double operator[](size_t i) const { return Rows > 0 ? static_cast<double>(i) : List[i]; }
    double back() const { return (*this)[size() - 1]; }
    // The positions are 0..size()-1, held as their count.
    bool RowNumbered() const { return Rows > 0; }
    // The list held: row numbers hold none, and give the empty list.
    operator const PointValues&() const { return List; }
    // A copy of every position.
    std::vector<double> Copy() const;
    bool operator==(const std::vector<double>& other) const;
    void clear()
    {
        List.clear();
        Rows = 0;
    }
    // How many hold the list (0 for none, row numbers included).
    long Holders() const { return List.Holders(); }

private:
    PointValues List;
    size_t Rows = 0;
};

// A list of numbers that changes value at few of its points (the running
// extremes of a line chart's points), kept as the points where it changes
// and the value from each, or as every value where it changes at more than
// half of its points. Like SharedList it is never written once made, and
// its copies hold the same list.
class StepList {
public:
    StepList() = default;
    StepList(const std::vector<double>& values);
    // Every value of a list held with it (and its other holders).
    static StepList Every(const PointValues& values);
    // Every position; row numbers keep only their count.
    static StepList Every(const PositionList& positions);

    // Takes the values in order; Finish gives the list of those added.
    class Builder {
    public:
        // count: how many values will be added (past it, the list goes dense).
        explicit Builder(size_t count) : Count(count) {}
        void Add(double value);
        StepList Finish();

    private:
        void GoDense();
        size_t Count;
        size_t Added = 0;
        std::vector<size_t> Starts;
        std::vector<double> Values;
        bool Dense = false;
    };

    size_t size() const { return Shared ? Shared->Count : 0; }
    bool empty() const { return size() == 0; }
    // The value at point i (i below size()).
    double operator[](size_t i) const;
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size() - 1]; }
    bool operator==(const std::vector<double>& other) const;
    // Both hold the same list (or both none).
    bool SameList(const StepList& other) const { return Shared == other.Shared; }
    // How many values it keeps: the changes, or every point when dense.
    size_t Kept() const
    {
        return !Shared || Shared->Rows ? 0 : Shared->Starts.empty() ? Shared->Count : Shared->Values.size();
    }
    void clear() { Shared.reset(); }
    long Holders() const { return Shared.use_count(); }

private:
    struct Steps {
        size_t Count = 0;
        // Where each of Values starts; empty when the list is dense, and
        // then Dense holds every point.
        std::vector<size_t> Starts;
        std::vector<double> Values;
        PointValues Dense;
        // The value at point i is i: nothing is kept.
        bool Rows = false;
    };
    std::shared_ptr<const Steps> Shared;
};

// One displayed scatter series: its points and their extremes.
struct Series2D {
    std::string Name;
    PointLabelList Labels;
    PointValues X;
    PointValues Y;
    double MinX = DBL_MAX;
    double MaxX = -DBL_MAX;
    double MinY = DBL_MAX;
    double MaxY = -DBL_MAX;
};

// The points of one series of a bubble (or 3-D) chart: x, y and the third
// value of each point, with their extremes.
struct Series3D {
    std::string Name;
    std::vector<std::string> Labels;
    std::vector<double> X;
    std::vector<double> Y;
    std::vector<double> Z;
    double MinX = DBL_MAX;
    double MaxX = -DBL_MAX;
    double MinY = DBL_MAX;
    double MaxY = -DBL_MAX;
    double MinZ = DBL_MAX;
    double MaxZ = -DBL_MAX;
};

// The lists cut to the shortest one's length.
void CutPointsToOneLength(Series2D& points);
void CutPointsToOneLength(Series3D& points);

// What a NaN does to the extremes a scan widens. The bubble and 3-D
// scatter layouts pass over it. The 2-D scatter's scan takes its extremes
// "unless" each is already past the value, so a NaN (which fails every
// comparison) becomes both running extremes and the number after it
// replaces both again: a NaN drops what came before it, and a trailing NaN
// leaves NaN extremes.
enum class PointNaN { Skipped, Replaces };

// Widens low (or high) by one value.
void WidenPointLow(double value, double& low, PointNaN nan);
void WidenPointHigh(double value, double& high, PointNaN nan);
// Widens low and high by every value, in order.
void WidenPointRange(const std::vector<double>& values, double& low, double& high,
                     PointNaN nan = PointNaN::Skipped);
// The ranges of the points, widened from what they hold.
void WidenPointRanges(Series2D& points, PointNaN nan);
void WidenPointRanges(Series3D& points);
// Widens the ranges of into by those of step.
void WidenPointRanges(Series2D& into, const Series2D& step, PointNaN nan);
void WidenPointRanges(Series3D& into, const Series3D& step);

// Each value of out moved from its value in from towards the one in to by
// fraction, in single precision as the chart has always blended; over the
// shortest of the three lists.
void BlendPointValues(std::vector<double>& out, const std::vector<double>& from, const std::vector<double>& to,
                      float fraction);
