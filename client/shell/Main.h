#pragma once

#include "core/RootHandle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSize>

class AppEvent;
class DragStrip;
class Header;
class LogPanel;
class MainView;
class Menu;
class MenuSlider;
class NotificationManager;
class PageManager;
class QGraphicsObject;
class QGraphicsRectItem;
class QGraphicsScene;
class QKeyEvent;
class SimplePage;
class SmilePage;
class ImgChooser;
class ImgLoader;
class Stage;
class Timer;
class Toast;

// The root object of the client. It owns the screen (background, the shell's content layer
// with the pages, header, side menu, drag strip, toast, the image chooser and, when DEBUG is
// set, the log panel), listens on the stage for the shell's events, and bootstraps the run with
// `first`.
class Main : public QObject, public RootHandle {
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL = 30000;
    static const QList<int>& firstWordIds();

    // Opens the window at `windowSize` (screen points) and measures it; the first
    // measurement fixes the scale factor for the whole run.
    explicit Main(const QSize& windowSize = QSize(405, 720), QObject* parent = nullptr);
    ~Main() override;

    MainView* view() const { return _view; }
    QGraphicsScene* scene() const { return _scene; }
    PageManager* pages() const { return _pages; }
    Header* header() const { return _hdr; }
    Menu* menu() const { return _menu; }
    Toast* toast() const { return _toast; }
    LogPanel* logPanel() const { return _log; }
    NotificationManager* notifications() const { return _notices; }
    QGraphicsObject* contentLayer() const { return _content; }
    DragStrip* dragStrip() const { return _dragStrip; }
    // The image chooser, made once at start-up; on screen between "bic" and "bis".
    ImgChooser* imgChooser() const { return _chooser; }
    bool imgChooserShown() const;
    bool menuOpen() const;
    // The route funcFirst took: "auth_soc", "add_data" or "main"; empty until then.
    QString firstRoute() const { return _firstRoute; }

    void pageManage(const QString& page, const QVariantMap& params = {});
    void resizer();
    void funcFirst(const QJsonObject& reply);
    void toLog(const QString& text);

    void showHeader() override;
    void hideHeader() override;
    void setMenuDragEnabled(bool on) override;
    void setHeaderTitle(const QString& title);
    QString headerTitle() const;
    void showMenu(bool animated = true);
    void hideMenu(bool animated = true);
    void showToast(const QString& text, int time = 3);
    // Opens the smile picker for the text box in `e`'s "tf" above the current page.
    void showSmile(const AppEvent& e);
    SmilePage* smilePicker() const;

    void tmrComplete();
    // Handles a key press; true when the key is consumed (its system action suppressed).
    bool keyManage(QKeyEvent* event);
    void setUnreadNotice(const QJsonObject& reply);

signals:
    // funcFirst has stored the reply and opened the first page.
    void firstHandled();

private:
    // Construction, in order.
    void setUpWindow(const QSize& windowSize);
    void setUpStage();
    void forwardQueueReports();
    void createLogPanel();
    void createBackgroundAndDragStrip();
    void listenOnStage();
    void getDeviceInfo();
    void addContentLayer();
    void createNotificationManager();
    void createToast();
    void openStartScreen();
    void startUnreadPoll();
    void sendFirst();
    void createImgChooser();
    // Handling of the start-up reply, in order.
    void loadSmilePictures(const QJsonArray& smiles);
    void createHeader();
    void createMenu();
    void openFirstPage(const QJsonObject& user, int id);

    void changePage(const AppEvent& e);
    void btnManager(const AppEvent& e);
    void resetQuery(const AppEvent& e);
    void openCloseMenu(const AppEvent& e);
    void updateMenu(const AppEvent& e);
    void remoteToast(const AppEvent& e);
    void deactivate(const AppEvent& e);
    void showImgChooser(const AppEvent& e);
    void hideImgChooser();

    QGraphicsScene* _scene = nullptr;
    MainView* _view = nullptr;
    Stage* _stage = nullptr;
    QGraphicsRectItem* _bg = nullptr;
    QGraphicsObject* _content = nullptr;
    DragStrip* _dragStrip = nullptr;
    Header* _hdr = nullptr;
    Menu* _menu = nullptr;
    Toast* _toast = nullptr;
    LogPanel* _log = nullptr;
    PageManager* _pages = nullptr;
    ImgLoader* _smiles = nullptr;
    NotificationManager* _notices = nullptr;
    Timer* _poll = nullptr;
    MenuSlider* _menuSlider = nullptr;
    ImgChooser* _chooser = nullptr;
    QPointer<QObject> _smilePage; // a SmilePage
    QString _headerTitle;
    QString _firstRoute;
};
