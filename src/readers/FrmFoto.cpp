/*
 * Shows one photo in a window: the picture goes into the hidden PictFoto, which takes the
 * picture's size, and into ImgFoto, which stretches it. SetAspectRatio then sets ImgFoto's height
 * from PictFoto's proportions at ImgFoto's current width. A resize first makes ImgFoto fill the
 * window and then sets the height again. Closing the window shows and activates the console.
 */
#include "FrmFoto.h"

#include "Form3.h"
#include "common/Helpers.h"
#include "platform/Boundary.h"

#include <QLabel>
#include <QPixmap>

namespace readers {

FrmFoto::FrmFoto() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("OSTRELAN - FOTO PASSAGGI"));
    m_pict = new QLabel(this);
    m_pict->setObjectName(QStringLiteral("PictFoto"));
    m_pict->setVisible(false);
    // The hidden box's position matters only at first; impostaFoto resizes it to each picture it
    // receives.
    platform::placeTwips(m_pict, 0, 0, 2412, 3012);
    m_img = new QLabel(this);
    m_img->setObjectName(QStringLiteral("ImgFoto"));
    // The picture is stretched to ImgFoto's size, so its proportions on screen depend only on the
    // height SetAspectRatio sets.
    m_img->setScaledContents(true);
    resize(platform::twipsToPixels(2520), platform::twipsToPixels(3105));
}

void FrmFoto::onLoad() {
    // Each opening starts with no picture. Width 0 then takes the early branch, and ImgFoto keeps
    // the window's height.
    impostaFoto(QPixmap());
    common::ImpostaPrimoPiano(this, -1);
}

void FrmFoto::impostaFoto(const QPixmap& foto) {
    m_pict->setPixmap(foto);
    // The hidden box is sized to its picture.
    m_pict->resize(foto.size());
    m_img->setPixmap(foto);
    SetAspectRatio();
}

void FrmFoto::SetAspectRatio() {
    // Example: a 400x300 picture with ImgFoto 200 wide gives 300 * 200 / 400 = 150. The product is
    // taken in 64 bits so that large sizes cannot overflow int.
    const int larghezzaFoto = m_pict->pixmap().isNull() ? 0 : m_pict->width();
    if (larghezzaFoto <= 0) {
        m_img->resize(m_img->width(), height());
        return;
    }
    m_img->resize(m_img->width(),
                  static_cast<int>(static_cast<qint64>(m_pict->height()) * m_img->width() / larghezzaFoto));
}

void FrmFoto::adatta() {
    // ImgFoto first takes the whole window; only its height is then corrected, so its width always
    // follows the window.
    m_img->setGeometry(0, 0, width(), height());
    SetAspectRatio();
}

void FrmFoto::resizeEvent(QResizeEvent* e) {
    platform::Form::resizeEvent(e);
    platform::guarded(this, [this] { adatta(); });
}

void FrmFoto::onUnload() {
    // The console comes back; its activation would close this window if it were still open.
    if (auto* console = platform::Forms::find(QLatin1String(Form3::kName))) {
        console->show();
        console->activate();
    }
}

} // namespace readers
