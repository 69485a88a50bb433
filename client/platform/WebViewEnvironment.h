#pragma once

#include <QByteArray>
#include <QString>

// What the browser of the web view needs to know before it starts, set in its environment
// once per run, before the first web view is made:
//
// - Chromium refuses to run sandboxed as root. Only then is its sandbox switched off
//   (QTWEBENGINE_DISABLE_SANDBOX); any other user keeps it.
// - Without a GPU of its own (the offscreen platform, a virtual X server, software GL) the
//   browser's GPU process fails and pages stay blank: it then draws in software
//   (--disable-gpu in QTWEBENGINE_CHROMIUM_FLAGS).
//
// A variable already set by whoever started the client is left as it is.
class WebViewEnvironment {
public:
    static void prepare();
    // Whether prepare() has run.
    static bool isPrepared() { return _prepared; }

    // The decisions, for tests: the switches to add to `flags` for that platform and GL
    // renderer (empty renderer: no GL context could be made).
    static QByteArray chromiumFlags(const QByteArray& flags, const QString& platform,
                                    const QByteArray& glRenderer);
    static bool isSoftwareRenderer(const QByteArray& glRenderer);

private:
    static QByteArray glRenderer();
    static inline bool _prepared = false;
};
