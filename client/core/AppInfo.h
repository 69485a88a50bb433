#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class EventDispatcher;
class HeaderHandle;
class RootHandle;

// Process-wide state of the client: settings, the signed-in member, the interface language,
// the dictionary, the server constants, the social login addresses, the smiles, and the
// references to the stage, the root object and the header. Everything lives for one run;
// nothing is stored on the device.
class AppInfo {
public:
    // Build settings. SITE_URL and DEBUG are filled from the client settings at start.
    static inline bool DEBUG = false;
    static inline const QString VERSION = QStringLiteral("1.2.5");
    static inline QString SITE_URL = QStringLiteral("http://127.0.0.1:8765/");
    static constexpr int APP_WIDTH = 720;
    static constexpr int APP_HEIGHT = 1280;
    static constexpr int SAFE_ZONE = 10;
    static inline const QString LANG_RU = QStringLiteral("ru");
    // The site's short address as the start screen shows it, and the address a tap on it
    // opens in the system's browser.
    static inline QString SHORT_ADDRESS;
    static inline QString SHORT_ADDRESS_URL;

    // Language code and shown name, in the order the settings page lists them.
    static const QList<QPair<QString, QString>>& allLang();

    // The display root as the event bus: every shell-wide AppEvent is dispatched on it.
    static EventDispatcher* stage() { return _stage; }
    static void setStage(EventDispatcher* s) { _stage = s; }
    // The root object; none until the shell has set itself up.
    static RootHandle* main() { return _main; }
    static void setMain(RootHandle* m) { _main = m; }

    // The header; its height is 0 until the header exists. Not owned: whoever sets it
    // takes it away again before it goes.
    static const HeaderHandle* hdr() { return _hdr; }
    static void setHdr(const HeaderHandle* h) { _hdr = h; }
    static double hdrHeight();
    static bool hdrShow() { return _hdrShow; }
    static void setHdrShow(bool v) { _hdrShow = v; }

    // The user record, kept whole; none until the first reply.
    static bool hasUser() { return _hasUser; }
    static const QJsonObject& user() { return _user; }
    static void setUser(const QJsonObject& u) {
        _user = u;
        _hasUser = true;
    }
    static void clearUser() {
        _user = {};
        _hasUser = false;
    }
    static int myId();

    static const QJsonObject& cnst() { return _cnst; }
    static void setCnst(const QJsonObject& c) { _cnst = c; }
    static const QJsonObject& soc() { return _soc; }
    static void setSoc(const QJsonObject& s) { _soc = s; }
    // The smile records of the start-up reply, kept whole (their pictures are the
    // SmileRegistry's). Every setting starts a new generation of records, so pictures
    // attached for earlier records are not taken for these.
    static const QJsonArray& allSmile() { return _allSmile; }
    static void setAllSmile(const QJsonArray& a) {
        _allSmile = a;
        ++_smileGeneration;
    }
    static quint64 smileGeneration() { return _smileGeneration; }
    // Every record's symbol, in record order, repeats included.
    static QStringList smileSymbols();

    static const QString& lang() { return _lang; }
    static void setLang(const QString& l) { _lang = l; }

    // Stores the dictionary entry for `id` (language code → text), replacing an earlier one.
    static void newWord(int id, const QJsonObject& texts);
    // The interface text for `id` in `lang` ("default": the current language).
    static QString word(int id, const QString& lang = QStringLiteral("default"));
    static int dictionarySize() { return _dict.size(); }

    // Back to the state before the first reply; used between tests.
    static void reset();

private:
    static inline EventDispatcher* _stage = nullptr;
    static inline RootHandle* _main = nullptr;
    static inline const HeaderHandle* _hdr = nullptr;
    static inline bool _hdrShow = false;
    static inline bool _hasUser = false;
    static inline QJsonObject _user;
    static inline QJsonObject _cnst;
    static inline QJsonObject _soc;
    static inline QJsonArray _allSmile;
    static inline quint64 _smileGeneration = 0;
    static inline QString _lang = QStringLiteral("ru");
    static inline QHash<int, QJsonObject> _dict;
};
