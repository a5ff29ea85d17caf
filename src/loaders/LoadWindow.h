#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class QTextEdit;

// The firmware load window. While a load runs, status lines go to its log.
class LoadWindow : public QDialog, public SingleInstance<LoadWindow> {
    Q_OBJECT
public:
    LoadWindow();

    QTextEdit* ActivityLog = nullptr;

    void Event_Open();
};
