#pragma once

// PrintProgressSheet: the sheet a long print shows on its window: "Printing page N of M…",
// a progress bar and Cancel. Cancel ends it through the window's sheet queue with 1001 (the
// print then stops); the print ends it with 1000 when it is done.

#include <QDialog>

class QLabel;
class QProgressBar;

class PrintProgressSheet : public QDialog {
    Q_OBJECT

public:
    explicit PrintProgressSheet(QWidget* parent = nullptr);

    // Pages drawn so far out of the pages to print.
    void setProgress(qint64 printed, qint64 total);

private:
    QLabel* m_label;
    QProgressBar* m_bar;
};
