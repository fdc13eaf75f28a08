#pragma once

// Checks of the switch values that the engine puts into HTTP headers: the locale becomes the
// Accept-Language header, the user agent and the product version the User-Agent header. A
// carriage return or line feed in such a value would reach the server as a header of its own, so
// a value that fails its check is refused and the engine's default used instead.

#include <string>

// True when the UTF-8 `value` is a locale name or a language tag: a primary language of two or
// three ASCII letters, then optional subtags of one to eight ASCII letters or digits, each after
// a "-" or "_" ("en", "pt-BR", "zh_Hans_CN", "de-DE-1996"), then optionally a codeset after "."
// and a modifier after "@", made of ASCII letters, digits and "-" ("de_DE.UTF-8",
// "sr_RS@latin"). At most 64 bytes. "C", "POSIX" and the empty text are not languages.
bool IsLocaleName(const std::string& value);

// True when the UTF-8 `value` holds no control character: none of U+0000 to U+001F, U+007F and
// U+0080 to U+009F.
bool HasNoControlCharacters(const std::string& value);
