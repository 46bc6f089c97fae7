#pragma once

// The span of observations the pattern report shows: the back end's all-time data, or the last
// 30 days counted on the device from the events.
enum class PatternWindow { allTime, recent30 };
