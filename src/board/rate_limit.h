// Uploads an address may make: a bucket of tokens per address that fills
// at a steady rate up to its size, one token an upload. The buckets are
// the only place the board remembers an address, and only while it
// matters: a full bucket is forgotten.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

struct RateLimit {
    double per_minute = 6;  // tokens a minute
    double burst = 10;      // the bucket's size
};

struct TokenBucket {
    double tokens = 0;
    double at = 0;  // seconds, when tokens was counted
};

struct RateLimiter {
    RateLimit limit;
    std::mutex mutex;
    std::unordered_map<std::string, TokenBucket> buckets;
    double pruned_at = 0;
};

// Zero when the address may upload now (its token taken), otherwise the
// seconds until it may. `now` counts seconds on a steady clock.
[[nodiscard]] double take_upload_token(RateLimiter& limiter, const std::string& address, double now);
