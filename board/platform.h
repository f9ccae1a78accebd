// Platform services every layer needs: one output line at a time, and the wall clock.
#pragma once

#include <cstdint>
#include <string_view>

// The wall clock counts in days; these turn a difference of two readings into a duration.
constexpr double SecondsPerDay = 86400.0;
constexpr double CentisecondsPerDay = 100 * SecondsPerDay;
constexpr double MillisecondsPerDay = 1000 * SecondsPerDay;

// Every line the engine prints leaves through here, flushed at once for the interface.
void SendLine(std::string_view text);
// A message for the user (an error or a status, not a protocol command): one line with
// MessagePrefix in front, which the front end sets for a protocol that wants one.
void SendMessage(std::string_view text);
extern const char* MessagePrefix;

// Wall clock as a fraction of days since an arbitrary epoch.
double WallClockDays();
