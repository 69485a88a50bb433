#pragma once

#include <QString>
#include <QtGlobal>

// One picture of the chooser's image list.
struct ImgEntry {
    QString file;    // the picture's full path
    qint64 dt = 0;   // its modification time, ms since the epoch
    qint64 load = 0; // the site's photo id while it is uploaded and chosen, else 0
};
