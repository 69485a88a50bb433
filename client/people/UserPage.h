#pragma once

#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/TextBox.h"
#include "ui/VectorPage.h"

#include <QJsonObject>
#include <QPointer>

class ImgLoader;
class LineInput;

// One member's profile ("user"), drawn by `userPage` at design size: the avatar, the name on
// two lines, the online mark, the status, sex, birth date, place and rating. Another member's
// profile adds the follow toggle and five buttons (the member's questions, answers, tags,
// followers and followed members); the signed-in member's own adds the button that opens the
// status editor instead. The site is told of a follow or a new status at once, and its replies
// are not read: the page keeps what the member made it show.
//
// Setting the id asks the site for the profile; the page shows its progress circle until the
// reply. A reply without a `user` record shows an empty profile: the avatar's stand-in and a
// dash for every value, no toggle and no buttons.
//
// The touch layer lies over the scrolling content: a tap on it presses the control under the
// finger. The status editor lies over everything and takes its touches itself.
class UserPage : public VectorPage {
    Q_OBJECT
public:
    static constexpr int WORD_TITLE = 238;
    static constexpr int WORD_SAVE = 145;
    static constexpr int WORD_CHANGE = 187;
    static constexpr int WORD_NO_STATUS = 414;
    static constexpr int WORD_FOLLOW = 327;
    static constexpr int WORD_UNFOLLOW = 328;
    static constexpr int WORD_FEMALE = 197;
    static constexpr int WORD_MALE = 198;
    static constexpr int WORD_USER_Q = 107;
    static constexpr int WORD_USER_A = 11;
    static constexpr int WORD_USER_TAG = 111;
    static constexpr int WORD_SUB_ON_ME = 105;
    static constexpr int WORD_SUB_I_AM = 104;
    // Characters the status editor takes.
    static constexpr int STATUS_MAX = 100;
    // Frames of the follow toggle.
    static constexpr int FRAME_NOT_FOLLOWING = 1;
    static constexpr int FRAME_FOLLOWING = 2;
    // A value the profile has none for.
    static inline const QString NO_VALUE = QStringLiteral("—");

    explicit UserPage(QGraphicsItem* parent = nullptr);
    ~UserPage() override;

    static PageType pageType();
    // Takes the `id` of the CHANGE_PAGE record.
    void start(const QVariantMap& params) override;
    // Stores the member's id and asks for the profile.
    void setId(int id);
    int id() const { return _id; }

    bool hasReply() const { return _hasReply; }
    bool isOwn() const { return _own; }
    const QJsonObject& user() const { return _user; }
    ArtPart* drawing() const { return _art; }
    // The drawing's scrolling content `cont`: while it scrolls it stands in the scroll
    // controller's clip, so its parts are found from it, not through the drawing's root.
    ArtPart* contentPart() const { return _contPart; }
    // The shown status; the editor's input.
    TextBox* statusBox() const { return _txtStatus; }
    LineInput* statusInput() const { return _input; }
    bool isEditorOpen() const;
    // The follow toggle's frame (0 on the own profile).
    int toggleFrame() const;

    // What the controls do when pressed.
    void openEditor();
    void saveStatus();
    void toggleFollow();
    // One of the five buttons of block_btn, by its part's name.
    void openList(const QString& button);

signals:
    // The profile has been laid out (after the reply and every turn of the device).
    void laidOut();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void makeClick(const QPointF& point) override;

private:
    void userInfo(const QJsonObject& reply);
    void fill(bool known);
    void layout();
    double pageHeight() const;
    void capInput();
    // The id of the member shown: the record's, else the one asked for.
    int memberId() const;

    int _id = 0;
    QJsonObject _user;
    bool _hasReply = false;
    bool _own = false;
    bool _layingOut = false;
    bool _capping = false;
    QPointer<ArtPart> _art;
    QPointer<ArtPart> _contPart;
    QPointer<ArtPart> _editor;
    QPointer<TextBox> _txtStatus;
    LineInput* _input = nullptr;
    QPointer<ImgLoader> _avaLoader;
};
