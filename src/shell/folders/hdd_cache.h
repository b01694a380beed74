// The HDD cache of a development run that plays from a removable medium: a copy of each data set's
// archive in the fast-read folder, which the data sources then read instead of the slow original.
//
// Main thread only.
#pragma once
#include <string_view>

// 1 when the player agreed at start-up, after an abnormal end, to throw the copies away.
extern int hdd_cache_discard;

// Before a data, slowdata, stream or voice set is registered, with the fast-read folder set: the copy
// of "<name>.arc" is made when missing or older than the archive (by more than 250 microseconds), each
// with a box saying so, and thrown away (first, at once) when the player agreed to discard the cache.
// An original that cannot be opened while a copy exists is tried 20 more times 5 ms apart; then the
// copy goes, with a box. A copy is written to a temporary file, checked against the original's size
// and renamed into place, so a failed copy leaves nothing behind for the data sets to read.
void hdd_cache_refresh(std::string_view set_name);
