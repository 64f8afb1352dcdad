#include "platform/ui/program_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvale::platform::ui {
namespace {

// Qt 6 asks for the names of file types ("Folder", "Drive", ...) under its icon
// provider, while the Chinese catalogue that Debian ships still files them
// under the file dialog, as Qt 5 asked for them.
class QtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
    QString found = QTranslator::translate(context, sourceText, disambiguation, n);
    if (found.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
      return QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
    return found;
  }
};

}  // namespace

void speakChinese() {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  auto* translator = new QtTexts(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace korvale::platform::ui
