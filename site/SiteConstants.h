#pragma once

// Rules of the community that the site sends to the client in the `const` record of `first`,
// and the limits it holds what members write to.
namespace SiteConstants {

// A member may ask while rating + RATING_NQ stays at 0 or above: a newcomer who has collected a
// few down votes can still ask, one who has collected many cannot.
constexpr int RATING_NQ = 10;

// Longest device id the site accepts; real ones are a few dozen characters.
constexpr int MAX_DEVICE_ID_LENGTH = 128;

// Longest question title, in characters after trimming; the form refuses longer ones too.
constexpr int MAX_TITLE_LENGTH = 70;
// Longest text of a question, an answer or a comment, in characters. Texts travel in the
// query of a GET, so this stays well inside what one request line carries.
constexpr int MAX_TEXT_LENGTH = 5000;
// Longest poll option, in characters.
constexpr int MAX_VARIANT_LENGTH = 200;
// Poll options of one question: the form offers 2 to 10.
constexpr int MIN_VARIANTS = 2;
constexpr int MAX_VARIANTS = 10;
// Photos one question or answer takes (the chooser offers three).
constexpr int MAX_PHOTOS = 10;
// Levels of comments under an answer. A comment at this depth can take no more replies, so a
// thread never nests deeper than the JSON readers on the way accept.
constexpr int MAX_COMMENT_DEPTH = 100;

} // namespace SiteConstants
