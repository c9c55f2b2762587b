#pragma once

#include "iapplicationinfo.h"

#include <QJsonObject>

#include <memory>

class ApplicationInfoPrivate;

/*
 * An application's description, read from its description JSON:
 *   "author", "email", "version", "sys_name"  strings
 *   "app_name"       object of language code ("en_US") to display name
 *   "type"           integral number; 0 hides the application from the menu
 *   "requirements"   array of "PHOTO_PRINTER", "RECEIPT_PRINTER", "EMAIL",
 *                    "IGNORE_INTERACTIONS" (exact case; other words are ignored)
 * A missing or ill-typed key gives an empty text, 0 or no change to the names. The icon is
 * the file "icon.ico" of the application folder.
 */
class APPFRAME_EXPORT ApplicationInfo : public IApplicationInfo
{
    Q_OBJECT

public:
    explicit ApplicationInfo(QObject *parent = nullptr);
    ~ApplicationInfo() override;

    /*
     * Reads the folder's icon and the description. Texts, type and requirements are
     * replaced; names are merged into those of earlier loads, a name for the same language
     * replacing the earlier one. Whether the icon file exists is not checked.
     */
    void load(const QString &folder, const QJsonObject &description);

    QString author() const override;
    QString email() const override;
    QString version() const override;
    QString systemName() const override;
    // The name in that language, else in "en_US", else in "ru_RU", else the system name. A
    // name stored empty is returned empty.
    QString name(const QString &language) const override;
    QIcon icon() const override;
    int type() const override;
    int requirements() const override;

protected:
    ApplicationInfo(ApplicationInfoPrivate &dd, QObject *parent);

    std::unique_ptr<ApplicationInfoPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ApplicationInfo)
};
