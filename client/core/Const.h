#pragma once

#include <QString>

// Page names, element names, button codes and orientation names shared by every screen.
// Pages are told apart by these texts only, so they must stay exactly as they are.
struct Const {
    // Page names (elementName of the page element; the `page` of CHANGE_PAGE).
    static inline const QString PAGE_PRELOADER = QStringLiteral("pre");
    static inline const QString PAGE_AUTH_SOC = QStringLiteral("auth_soc");
    static inline const QString PAGE_AUTH = QStringLiteral("auth");
    static inline const QString PAGE_ADD_DATA = QStringLiteral("add_data");
    static inline const QString PAGE_MAIN = QStringLiteral("main");
    static inline const QString PAGE_QUESTION = QStringLiteral("ques");
    static inline const QString PAGE_NEW_QUESTION = QStringLiteral("nques");
    static inline const QString PAGE_TAG = QStringLiteral("tag");
    static inline const QString PAGE_USER = QStringLiteral("user");
    static inline const QString PAGE_USERS_LIST = QStringLiteral("users_list");
    static inline const QString PAGE_NEWS = QStringLiteral("news");
    static inline const QString PAGE_CONFIG = QStringLiteral("config");
    static inline const QString PAGE_BACK = QStringLiteral("show_prev_page");
    static inline const QString PAGE_SMILE = QStringLiteral("Ssmile");
    static inline const QString PAGE_IMG_CHOOSER = QStringLiteral("ImgChooser");

    // Element names of elements that are not pages.
    static inline const QString ELEMENT_Q_HEADER = QStringLiteral("eqh");
    static inline const QString ELEMENT_Q_ITEM = QStringLiteral("eqi");

    // Button codes: the `btn` of a PRESS_BTN event.
    static inline const QString BTN_AUTH_OK = QStringLiteral("bao");
    static inline const QString BTN_SEARCH_IN_MENU = QStringLiteral("bsim");
    static inline const QString BTN_CHANGE_LANGUE = QStringLiteral("bcl");
    static inline const QString BTN_MENU = QStringLiteral("bm");
    static inline const QString BTN_IMG_CHOOSER = QStringLiteral("bic");
    static inline const QString BTN_IMG_SELECT = QStringLiteral("bis");
    static inline const QString BTN_NEW_ANSWER = QStringLiteral("bna");
    static inline const QString BTN_VOTE = QStringLiteral("bv");
    static inline const QString BTN_VOTE_IN_OPROS = QStringLiteral("bvio");
    static inline const QString BTN_PHOTO_IN_Q = QStringLiteral("bpiq");
    static inline const QString BTN_COMMENT_IN_Q = QStringLiteral("bciq");
    static inline const QString BTN_BEST_ANSWER = QStringLiteral("bba");

    // Orientation names (aspectRatio of DeviceInfo).
    static inline const QString PORTRAIT = QStringLiteral("portrait");
    static inline const QString LANDSCAPE = QStringLiteral("landscape");
};
