#ifndef STAGEDVALUE_H
#define STAGEDVALUE_H

#include <functional>
#include <optional>

// A setting that both the user and the service change: what the service said
// last (live) and what the user wants (staged). Readers see the staged value
// while there is one; a re-read or a change notification moves only the live one.
template <typename T, typename Equal = std::equal_to<T>>
class StagedValue
{
public:
    const T &value() const { return mStaged ? *mStaged : mLive; }
    const T &live() const { return mLive; }
    bool isStaged() const { return mStaged.has_value(); }

    // True when a staged value different from the new live one keeps its place.
    bool setLive(const T &value)
    {
        mLive = value;
        return mStaged && !Equal()(*mStaged, value);
    }
    void stage(const T &value) { mStaged = value; }
    void unstage() { mStaged.reset(); }

    // `sent` reached the service. A value staged again meanwhile stays staged.
    void committed(const T &sent)
    {
        mLive = sent;
        if (mStaged && Equal()(*mStaged, sent))
            mStaged.reset();
    }

private:
    T mLive{};
    std::optional<T> mStaged;
};

#endif
