#pragma once

#include <QString>

#include <functional>

// Puts the client's process-wide state back to what a fresh start has.
void resetClientState();
// Under virtual time: lets the request queue tick (and replies come in) until `done` holds
// or `ticks` ticks have passed. True when `done` held.
bool pumpQueue(const std::function<bool()>& done, int ticks = 100);
