/*
 * Builds the whole dialog in its constructor: a product name, a version and a button stacked in
 * one column, with the window's size fixed at the end. The button closes the dialog through
 * accept, and the dialog owns all its widgets as their parent.
 */
#include "app/AboutF.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutF::TAboutF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);

    auto* product = new QLabel(QStringLiteral("Plurevo"), this);
    product->setObjectName(QStringLiteral("ProductLbl"));
    QFont big = product->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    QPalette red = product->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    product->setPalette(red);
    product->setAlignment(Qt::AlignCenter);

    auto* version = new QLabel(QStringLiteral("1.0"), this);
    version->setObjectName(QStringLiteral("VersionLbl"));
    version->setAlignment(Qt::AlignCenter);

    okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);
    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);

    layout->addWidget(product);
    layout->addWidget(version);
    layout->addSpacing(8);
    layout->addWidget(okBtn_, 0, Qt::AlignHCenter);
    // Must follow the last addWidget, because sizeHint comes from the filled layout. A hint of 180
    // x 150 becomes 260 x 150: the 0 leaves the height alone.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}
