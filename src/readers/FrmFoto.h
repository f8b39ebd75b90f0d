#pragma once
// "OSTRELAN - FOTO PASSAGGI": the console's photo-only view, above every other window. The picture
// its hidden box PictFoto receives is shown by ImgFoto at the window's width with the picture's
// proportions. Closing it shows the console again; the console's activation closes it.
#include "platform/Forms.h"

class QLabel;
class QPixmap;

namespace readers {

class FrmFoto : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmFoto";
    FrmFoto();

    // ImgFoto's height from the picture's proportions at ImgFoto's width. Without a picture (width 0)
    // the image keeps the window's height.
    void SetAspectRatio();
    // What the hidden box receives; the image takes the same picture.
    void impostaFoto(const QPixmap& foto);

    QLabel* immagine() const { return m_img; }

protected:
    void onLoad() override;
    void onUnload() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void adatta();

    QLabel* m_pict;
    QLabel* m_img;
};

} // namespace readers
