#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace headless {

// A value over time: a constant, or keyframes in seconds. Between two keys a
// value that can blend (Blend defined for it) moves linearly; any other holds
// the earlier key. Before the first key and after the last the end keys hold.
template <typename T>
class Track {
public:
    Track() = default;
    explicit Track(T constant) : value(std::move(constant)) {}

    void Set(T constant)
    {
        keys.clear();
        value = std::move(constant);
    }

    void AddKey(double seconds, T key)
    {
        auto at = std::lower_bound(keys.begin(), keys.end(), seconds,
                                   [](const auto& k, double t) { return k.first < t; });
        if (at != keys.end() && at->first == seconds)
            at->second = std::move(key);
        else
            keys.insert(at, {seconds, std::move(key)});
    }

    bool Animated() const { return !keys.empty(); }

    // The values it takes at its keys, or its constant: between keys a value
    // lies between two of them.
    std::vector<T> Values() const
    {
        if (keys.empty())
            return {value};
        std::vector<T> values;
        for (const auto& key : keys)
            values.push_back(key.second);
        return values;
    }

    // blend(a, b, fraction) makes the value between two keys.
    template <typename BlendFunction>
    T At(double seconds, BlendFunction blend) const
    {
        if (keys.empty())
            return value;
        if (seconds <= keys.front().first)
            return keys.front().second;
        if (seconds >= keys.back().first)
            return keys.back().second;
        auto next = std::upper_bound(keys.begin(), keys.end(), seconds,
                                     [](double t, const auto& k) { return t < k.first; });
        auto previous = next - 1;
        const double fraction = (seconds - previous->first) / (next->first - previous->first);
        return blend(previous->second, next->second, fraction);
    }

    T At(double seconds) const
    {
        return At(seconds, [](const T& a, const T&, double) { return a; });
    }

private:
    T value{};
    std::vector<std::pair<double, T>> keys;
};

}  // namespace headless
