// The preview's document view: a read-only text browser that loads no
// resource a shown document names (no local file, no Qt resource, no
// network address, no data URL) and follows no link.
#pragma once

#include <QTextBrowser>

namespace results {

class DocumentBrowser final : public QTextBrowser {
public:
    explicit DocumentBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace results
