// Key frames over a 0..1 animation time axis: values stored at chosen times,
// read back at any time as the blend of the two frames around it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

template <class T>
class KeyFrameMgr {
public:
    // Blends a (weight 1 - w) with b (weight w) into out; by default a step
    // that shows a unchanged.
    std::function<void(const T& a, const T& b, float w, T& out)> BlendFunc =
        [](const T& a, const T&, float, T& out) { out = a; };
    uint64_t FrameCount = 0;
    // Ascending; FrameData[i] belongs to FrameTimes[i].
    std::vector<double> FrameTimes;
    std::vector<T> FrameData;

    // Stores a frame at t and gives its index; a frame already at t is
    // replaced. A NaN time stores nothing and gives -1.
    int AddFrame(double t, const T& frame)
    {
        if (std::isnan(t))
            return -1;
        if (FrameTimes.empty() || t > FrameTimes.back()) {
            FrameTimes.push_back(t);
            FrameData.push_back(frame);
            return static_cast<int>(FrameCount++);
        }
        for (size_t i = 0; i < FrameData.size() && i < FrameTimes.size(); ++i) {
            if (t == FrameTimes[i]) {
                FrameData[i] = frame;
                return static_cast<int>(i);
            }
            if (t < FrameTimes[i]) {
                FrameTimes.insert(FrameTimes.begin() + static_cast<std::ptrdiff_t>(i), t);
                FrameData.insert(FrameData.begin() + static_cast<std::ptrdiff_t>(i), frame);
                ++FrameCount;
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Appends the pairs (up to the shorter list) and sorts all frames by
    // time; frames at equal times keep the order they were added in.
    void AddFrames(const std::vector<double>& times, const std::vector<T>& frames)
    {
        const size_t n = std::min(times.size(), frames.size());
        FrameTimes.insert(FrameTimes.end(), times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n));
        FrameData.insert(FrameData.end(), frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<size_t> order(FrameTimes.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return FrameTimes[a] < FrameTimes[b]; });
        std::vector<double> times2;
        std::vector<T> data2;
        times2.reserve(order.size());
        data2.reserve(order.size());
        for (size_t i : order) {
            times2.push_back(FrameTimes[i]);
            data2.push_back(std::move(FrameData[i]));
        }
        FrameTimes = std::move(times2);
        FrameData = std::move(data2);
        FrameCount += n;
    }

    // An index outside the frames changes nothing.
    void RemoveFrame(int index)
    {
        if (index < 0 || static_cast<uint64_t>(index) >= FrameCount || static_cast<size_t>(index) >= FrameData.size())
            return;
        FrameTimes.erase(FrameTimes.begin() + index);
        FrameData.erase(FrameData.begin() + index);
        --FrameCount;
    }

    void Clear()
    {
        FrameTimes.clear();
        FrameData.clear();
        FrameCount = 0;
    }

    // The frame at t: before the first frame the first, after the last the
    // last, between two the blend of both; the empty frame when there is none.
    T GetFrameData(double t) const
    {
        size_t i = 0;
        if (const T* clamped = Locate(t, i))
            return *clamped;
        if (i == 0)
            return T();
        const float w = static_cast<float>((t - FrameTimes[i - 1]) / (FrameTimes[i] - FrameTimes[i - 1]));
        T out{};
        BlendFunc(FrameData[i - 1], FrameData[i], w, out);
        return out;
    }

    // The stored frame nearest to t; an exact tie goes to the later frame.
    T GetNearestFrameData(double t) const
    {
        size_t i = 0;
        if (const T* clamped = Locate(t, i))
            return *clamped;
        if (i == 0)
            return T();
        return FrameTimes[i] - t > t - FrameTimes[i - 1] ? FrameData[i - 1] : FrameData[i];
    }

private:
    // The frame t is clamped to, before the first or after the last frame;
    // otherwise null, with interval the i of FrameTimes[i-1] <= t < FrameTimes[i]
    // (0 when there are no frames or t is NaN).
    const T* Locate(double t, size_t& interval) const
    {
        interval = 0;
        if (FrameTimes.empty() || FrameData.empty())
            return nullptr;
        if (t <= FrameTimes.front())
            return &FrameData.front();
        if (t >= FrameTimes.back())
            return &FrameData.back();
        for (size_t i = 1; i < FrameData.size() && i < FrameTimes.size(); ++i)
            if (FrameTimes[i - 1] <= t && t < FrameTimes[i]) {
                interval = i;
                break;
            }
        return nullptr;
    }
};
