#pragma once

// Rules of the community that the site sends to the client in the `const` record of `first`.
namespace SiteConstants {

// A member may ask while rating + RATING_NQ stays at 0 or above: a newcomer who has collected a
// few down votes can still ask, one who has collected many cannot.
constexpr int RATING_NQ = 10;

// Longest device id the site accepts; real ones are a few dozen characters.
constexpr int MAX_DEVICE_ID_LENGTH = 128;

} // namespace SiteConstants
