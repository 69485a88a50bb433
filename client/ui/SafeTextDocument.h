#pragma once

#include <QTextDocument>

// A text document for text from the service. QTextDocument would otherwise read any local
// file named in an <img src> (or a stylesheet link) by itself; this one loads nothing and
// shows only pictures that the client placed into it with addResource (smiles).
class SafeTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit SafeTextDocument(QObject* parent = nullptr) : QTextDocument(parent) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
