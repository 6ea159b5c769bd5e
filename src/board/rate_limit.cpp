#include "board/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this many addresses the full buckets are dropped: they hold nothing
// a new bucket would not.
constexpr std::size_t BUCKETS_BEFORE_PRUNING = 10000;
// More busy addresses than this at once is an attack from many of them:
// a new one waits until some have gone quiet, and the memory stays bounded.
constexpr std::size_t MOST_BUCKETS = 100000;
constexpr double WAIT_WHEN_FULL = 60.0;

double refilled(const RateLimit& limit, const TokenBucket& bucket, double now) {
    const double elapsed = std::max(0.0, now - bucket.at);
    return std::min(limit.burst, bucket.tokens + elapsed * limit.per_minute / 60.0);
}

void forget_full_buckets(RateLimiter& limiter, double now) {
    std::erase_if(limiter.buckets,
                  [&](const auto& entry) { return refilled(limiter.limit, entry.second, now) >= limiter.limit.burst; });
}

}  // namespace

double take_upload_token(RateLimiter& limiter, const std::string& address, double now) {
    const std::lock_guard lock(limiter.mutex);
    // At most once a second: the pruning walks every bucket.
    if (limiter.buckets.size() >= BUCKETS_BEFORE_PRUNING && now - limiter.pruned_at >= 1.0) {
        forget_full_buckets(limiter, now);
        limiter.pruned_at = now;
    }
    if (limiter.buckets.size() >= MOST_BUCKETS && !limiter.buckets.contains(address)) return WAIT_WHEN_FULL;
    const auto [entry, made] = limiter.buckets.try_emplace(address, TokenBucket{limiter.limit.burst, now});
    TokenBucket& bucket = entry->second;
    bucket.tokens = refilled(limiter.limit, bucket, now);
    bucket.at = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0.0;
    }
    if (limiter.limit.per_minute <= 0) return 60.0;
    return (1.0 - bucket.tokens) * 60.0 / limiter.limit.per_minute;
}
