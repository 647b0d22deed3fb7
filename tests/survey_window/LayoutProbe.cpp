// Prints where the survey window's controls lie, as "name x y" (centres in
// window coordinates), for the end-to-end test's clicks, then the window's
// size ("window W H") and the smallest it allows ("minimum W H"). It builds
// the same window at the same size, on the same display and in the same
// language as the program does.
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "Language.h"
#include "frmSurvey.h"

int main(int argc, char** argv) {
    QApplication lApplication(argc, argv);
    quillomar::surveywin::UseLanguage(quillomar::surveywin::SystemLanguage(), lApplication);
    quillomar::surveywin::TFormSurvey lWindow(quillomar::surveywin::LibrarySurvey());
    lWindow.show();
    if (!QTest::qWaitForWindowExposed(&lWindow)) return 1;
    auto lPrint = [&](const QString& aName, QWidget* aWidget, QRect aRect) {
        const QPoint lCentre = aWidget->mapTo(&lWindow, aRect.center());
        std::printf("%s %d %d\n", qPrintable(aName), lCentre.x(), lCentre.y());
    };
    auto lNamed = [](QWidget* aWidget) {
        return !aWidget->objectName().isEmpty() && !aWidget->objectName().startsWith(QLatin1String("qt_"));
    };
    // Each tab shown in turn: the controls of a page are laid out when it is.
    auto* lTabs = lWindow.findChild<QTabWidget*>(QStringLiteral("tabs"));
    for (int t = lTabs->count() - 1; t >= 0; --t) {
        lTabs->setCurrentIndex(t);
        QApplication::processEvents();
        for (QWidget* lWidget : lTabs->currentWidget()->findChildren<QWidget*>()) {
            if (lNamed(lWidget)) lPrint(lWidget->objectName(), lWidget, lWidget->rect());
        }
    }
    // The controls outside the tabs.
    for (QWidget* lWidget : lWindow.findChildren<QWidget*>()) {
        if (lNamed(lWidget) && !lTabs->isAncestorOf(lWidget)) lPrint(lWidget->objectName(), lWidget, lWidget->rect());
    }
    for (int i = 0; i < lTabs->count(); ++i) {
        lPrint(QStringLiteral("tab%1").arg(i), lTabs->tabBar(), lTabs->tabBar()->tabRect(i));
    }
    std::printf("window %d %d\n", lWindow.width(), lWindow.height());
    const QSize lMinimum = lWindow.minimumSizeHint();
    std::printf("minimum %d %d\n", lMinimum.width(), lMinimum.height());
    return 0;
}
