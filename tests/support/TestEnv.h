#pragma once

#include <QString>

// Puts the client's process-wide state back to what a fresh start has.
void resetClientState();
