// Prints where the survey window's controls lie, as "name x y" (centres in
// window coordinates), for the end-to-end test's clicks. It builds the same
// window at the same size on the same display as the program does.
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "frmSurvey.h"

int main(int argc, char** argv) {
    QApplication lApplication(argc, argv);
    quillomar::surveywin::TFormSurvey lWindow(quillomar::surveywin::LibrarySurvey());
    lWindow.show();
    if (!QTest::qWaitForWindowExposed(&lWindow)) return 1;
    auto lPrint = [&](const QString& aName, QWidget* aWidget, QRect aRect) {
        const QPoint lCentre = aWidget->mapTo(&lWindow, aRect.center());
        std::printf("%s %d %d\n", qPrintable(aName), lCentre.x(), lCentre.y());
    };
    for (QWidget* lWidget : lWindow.findChildren<QWidget*>()) {
        if (lWidget->objectName().isEmpty() || lWidget->objectName().startsWith(QLatin1String("qt_"))) continue;
        lPrint(lWidget->objectName(), lWidget, lWidget->rect());
    }
    auto* lTabs = lWindow.findChild<QTabWidget*>(QStringLiteral("tabs"));
    for (int i = 0; i < lTabs->count(); ++i) {
        lPrint(QStringLiteral("tab%1").arg(i), lTabs->tabBar(), lTabs->tabBar()->tabRect(i));
    }
    std::printf("window %d %d\n", lWindow.width(), lWindow.height());
    return 0;
}
