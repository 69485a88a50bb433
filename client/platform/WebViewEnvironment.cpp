/*
 * Works out which switches Chromium needs on this machine and writes them into the process
 * environment. prepare() drives it: it takes the platform's name, probes OpenGL for a renderer
 * name where the platform may have one, hands both to chromiumFlags() and writes the answer back
 * if it differs from what was there. It relies on QGuiApplication, so the application object has
 * to exist first.
 */
#include "WebViewEnvironment.h"

#include "Log.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <unistd.h>

namespace {
const char* const sandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";
const char* const flagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
const QByteArray noGpu = QByteArrayLiteral("--disable-gpu");
} // namespace

bool WebViewEnvironment::isSoftwareRenderer(const QByteArray& glRenderer) {
    const QByteArray r = glRenderer.toLower();
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"}) {
        if (r.contains(name))
            return true;
    }
    return false;
}

QByteArray WebViewEnvironment::chromiumFlags(const QByteArray& flags, const QString& platform,
                                             const QByteArray& glRenderer) {
    const bool noDisplayGpu =
        platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    const bool software = noDisplayGpu || glRenderer.isEmpty() || isSoftwareRenderer(glRenderer);
    // Compared as whole words between spaces: a longer switch such as --disable-gpu-compositing
    // does not pass for --disable-gpu.
    if (!software || flags.split(' ').contains(noGpu))
        return flags;
    // Switches already there stay in front: "--foo" on llvmpipe becomes "--foo --disable-gpu".
    return flags.trimmed().isEmpty() ? noGpu : flags.trimmed() + ' ' + noGpu;
}

QByteArray WebViewEnvironment::glRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    // Copied while the context is current, since the string belongs to the GL implementation and
    // may go with the context.
    const QByteArray renderer =
        name ? QByteArray(reinterpret_cast<const char*>(name)) : QByteArray();
    context.doneCurrent();
    return renderer;
}

void WebViewEnvironment::prepare() {
    if (_prepared)
        return;
    _prepared = true;
    if (geteuid() == 0 && !qEnvironmentVariableIsSet(sandboxVariable)) {
        qCInfo(lcVopramo) << "running as root: the web view's sandbox is off";
        qputenv(sandboxVariable, "1");
    }
    const QString platform = QGuiApplication::platformName();
    const bool noDisplayGpu =
        platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    // An empty name already counts as software, so these platforms skip the probe without changing
    // the outcome.
    const QByteArray renderer = noDisplayGpu ? QByteArray() : glRenderer();
    const QByteArray flags = qgetenv(flagsVariable);
    const QByteArray wanted = chromiumFlags(flags, platform, renderer);
    if (wanted != flags) {
        qCInfo(lcVopramo) << "no GPU for the web view (" << renderer << "): it draws in software";
        qputenv(flagsVariable, wanted);
    }
}
