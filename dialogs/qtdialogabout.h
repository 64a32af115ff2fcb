#pragma once

#include <QDialog>

// The About window: project name, a link to the article on the colour field, a contact address.
class QtDialogAbout : public QDialog
{
    Q_OBJECT

public:
    explicit QtDialogAbout(QWidget *parent);
    ~QtDialogAbout() override;
};
