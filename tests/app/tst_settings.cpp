// The "Setup" section: read at start-up, changed by the setup dialog,
// written when the main window closes.
#include "FormHarness.h"
#include "IniFile.h"
#include "LookUpSettings.h"
#include "SettingsLocation.h"
#include "EppSetupPage.h"
#include "TSetupDlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <unistd.h>

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString settingsPath() const { return m_dir.filePath("zandolet.ini"); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove(settingsPath());
    }

    void firstStartHasEmptySettings()
    {
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        const MailSettings shown = shownSettings(*form).mail;
        QCOMPARE(shown.server, QString());
        QCOMPARE(shown.senderAddress, QString());
        QCOMPARE(shown.senderName, QString());
        QCOMPARE(shown.mailto, QString());
        for (const char *combo : {"AuthScheme", "HostAuthScheme", "ContactAuthorizationType",
                                  "ContactAuthenticationType", "ContactNotifyUpdates", "ContactNotifyUse"})
            QCOMPARE(form->text(QLatin1String(combo)), QString());
        QVERIFY(prompter.log.isEmpty());
        QVERIFY(!QFile::exists(settingsPath()));
    }

    // The scheme rules hold for the defaults read at start-up as for a user's change.
    void loadedSchemesSetLabelsAndFields_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("infoEnabled");
        QTest::newRow("domain MAIL-FROM") << QByteArray("[DomainReg]\r\nAuthScheme=MAIL-FROM\r\n") << "Label52" << "n/a"
                                          << "AuthInfoEdit" << false;
        QTest::newRow("domain CRYPT-PW") << QByteArray("[DomainReg]\r\nAuthScheme=CRYPT-PW\r\n") << "Label52"
                                         << "Password" << "AuthInfoEdit" << true;
        QTest::newRow("domain, another case") << QByteArray("[DomainReg]\r\nAuthScheme=crypt-pw\r\n") << "Label52"
                                              << "Password" << "AuthInfoEdit" << true;
        QTest::newRow("domain, no entry") << QByteArray("[DomainReg]\r\nAuthScheme=CRYPTPW\r\n") << "Label52"
                                          << "Authorization Info" << "AuthInfoEdit" << false;
        QTest::newRow("host CRYPT-PW") << QByteArray("[HostReg]\r\nHostAuthScheme=CRYPT-PW\r\n") << "Label61"
                                       << "Password" << "HostAuthInfo" << true;
        // New is checked at start: its field stays disabled whatever the scheme.
        QTest::newRow("contact CRYPT-PW under New")
            << QByteArray("[ContactReg]\r\nContactAuthorizationType=CRYPT-PW\r\n") << "Label86" << "Password"
            << "ContactAuthorizationInfo" << false;
        QTest::newRow("contact authentication PGP")
            << QByteArray("[ContactReg]\r\nContactAuthenticationType=PGP\r\n") << "Label103" << "Public PGP Key ID"
            << "ContactAuthenticationInfo" << true;
    }

    void loadedSchemesSetLabelsAndFields()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, info);
        QFETCH(bool, infoEnabled);
        writeBytes(settingsPath(), settings);
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        QCOMPARE(form->caption(label), caption);
        QCOMPARE(form->isEnabled(info), infoEnabled);
        QVERIFY(prompter.log.isEmpty());
    }

    void setupDialogShowsAndTakesTheSettings()
    {
        writeBytes(settingsPath(), "[Setup]\r\nServer = mail.example.com \r\nEMail Address=\"me@example.com\"\r\n"
                                 "Name=Pat\r\nMailto=hostmaster@example.net\r\n");
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        const MailSettings shown = shownSettings(*form).mail;
        QCOMPARE(shown.server, QStringLiteral("mail.example.com"));
        QCOMPARE(shown.senderAddress, QStringLiteral("me@example.com"));

        const QString longName(300, QLatin1Char('n'));
        const QString longMailbox(300, QLatin1Char('m'));
        runSetup(*form, [&](TSetupDlg *d) {
            QCOMPARE(d->ServerEdit->text(), QStringLiteral("mail.example.com"));
            QCOMPARE(d->UserAddressEdit->text(), QStringLiteral("me@example.com"));
            QCOMPARE(d->UserNameEdit->text(), QStringLiteral("Pat"));
            QCOMPARE(d->mailto->text(), QStringLiteral("hostmaster@example.net"));
            QCOMPARE(d->ServerEdit->toolTip(), QStringLiteral("Your SMTP Server.  If unsure. look at your e-mail program."));
            QCOMPARE(d->mailto->property("helpContext").toInt(), 1031);
            d->ServerEdit->setText("smtp.example.org:2525");
            d->UserNameEdit->setText(longName);
            d->mailto->setText(longMailbox);
        }, QDialog::Accepted);
        const MailSettings taken = shownSettings(*form).mail;
        QCOMPARE(taken.server, QStringLiteral("smtp.example.org:2525"));
        QCOMPARE(taken.senderName, longName.left(255));
        QCOMPARE(taken.mailto, longMailbox);

        // OK writes the section at once, the same bytes the exit writes again.
        const QByteArray expected = "[Setup]\r\nServer=smtp.example.org:2525\r\nEMail Address=me@example.com\r\n"
                                    "Name=" + longName.left(255).toLatin1() + "\r\nMailto=" + longMailbox.toLatin1() +
                                    "\r\nWhoIs Server=whois.internic.net\r\n";
        QCOMPARE(readBytes(settingsPath()), expected);
        form->close();
        QCOMPARE(readBytes(settingsPath()), expected);
        QVERIFY(prompter.errors.isEmpty());
    }

    void cancelChangesNothing()
    {
        const QByteArray stored = "[Setup]\r\nServer=a\r\nEMail Address=b\r\nName=c\r\nMailto=d\r\n";
        writeBytes(settingsPath(), stored);
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        runSetup(*form, [](TSetupDlg *d) {
            d->ServerEdit->setText("x");
            d->UserAddressEdit->setText("x");
            d->UserNameEdit->setText("x");
            d->mailto->setText("x");
        }, QDialog::Rejected);
        const MailSettings shown = shownSettings(*form).mail;
        QCOMPARE(shown.server, QStringLiteral("a"));
        QCOMPARE(shown.senderAddress, QStringLiteral("b"));
        QCOMPARE(shown.senderName, QStringLiteral("c"));
        QCOMPARE(shown.mailto, QStringLiteral("d"));
        QCOMPARE(readBytes(settingsPath()), stored);
    }

    void closeKeepsOtherSectionsAndUpdatesInPlace()
    {
        writeBytes(settingsPath(), "[DomainReg]\r\nOrgName=Example Inc\r\n\r\n[setup]\r\nmailto=old@example.net\r\n"
                                 "Extra=kept\r\n");
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        QCOMPARE(shownSettings(*form).mail.mailto, QStringLiteral("old@example.net"));
        QCOMPARE(form->text("OOrgNameEdit"), QStringLiteral("Example Inc"));
        form->close();
        QCOMPARE(readBytes(settingsPath()),
                 QByteArray("[DomainReg]\r\nOrgName=Example Inc\r\n\r\n[setup]\r\nMailto=old@example.net\r\n"
                            "Extra=kept\r\nServer=\r\nEMail Address=\r\nName=\r\nWhoIs Server=whois.internic.net\r\n"));
    }

    // The WhoIs server: a key of its own after the four others, the default
    // when an older file lacks it, and the LookUp hint always names it.
    void whoisServerSetting()
    {
        const QByteArray old = "[Setup]\r\nServer=a\r\nEMail Address=b\r\nName=c\r\nMailto=d\r\n";
        writeBytes(settingsPath(), old);
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        const auto hint = [&] { return form->findChild<QWidget *>("bLookUp")->toolTip(); };
        QCOMPARE(shownSettings(*form).whoisServer, QStringLiteral("whois.internic.net"));
        QCOMPARE(hint(), QStringLiteral("Searches whois.internic.net for the name you entered to the left."));

        const QString longName = "whois." + QString(300, 'w') + ".net";
        runSetup(*form, [&](TSetupDlg *d) {
            QCOMPARE(d->WhoIsServerEdit->text(), QStringLiteral("whois.internic.net"));
            QCOMPARE(d->WhoIsServerEdit->property("helpContext").toInt(), 1031);
            d->WhoIsServerEdit->setText(longName);
        }, QDialog::Accepted);
        QCOMPARE(shownSettings(*form).whoisServer, longName.left(255));
        runSetup(*form, [](TSetupDlg *d) { d->WhoIsServerEdit->setText("whois.example.net"); }, QDialog::Accepted);
        QCOMPARE(hint(), QStringLiteral("Searches whois.example.net for the name you entered to the left."));
        form->close();
        QCOMPARE(readBytes(settingsPath()), old + "WhoIs Server=whois.example.net\r\n");

        auto again = makeForm(settingsPath(), prompter);
        QCOMPARE(shownSettings(*again).whoisServer, QStringLiteral("whois.example.net"));
        // An emptied field gives the default back rather than a page with nothing to ask.
        runSetup(*again, [](TSetupDlg *d) { d->WhoIsServerEdit->clear(); }, QDialog::Accepted);
        QCOMPARE(shownSettings(*again).whoisServer, QStringLiteral("whois.internic.net"));
        QVERIFY(prompter.log.isEmpty());
    }

    // How the WhoIs page looks names up: "Look Up With" after the others and
    // only once used; "RDAP Bootstrap" is only read.
    void lookUpSetting_data()
    {
        QTest::addColumn<QByteArray>("stored");  // after the four original keys
        QTest::addColumn<QString>("choice");     // made in the setup dialog; empty: not opened
        QTest::addColumn<QByteArray>("written"); // after the four original keys
        QTest::addColumn<QString>("bootstrap");
        const QByteArray whois = "WhoIs Server=whois.internic.net\r\n";
        const QByteArray own = "RDAP Bootstrap=https://rdap.example.net/dns.json\r\n";
        const QString iana = "https://data.iana.org/rdap/dns.json";
        QTest::newRow("older file") << QByteArray() << "" << whois << iana;
        QTest::newRow("WHOIS kept") << QByteArray() << "WHOIS" << whois << iana;
        QTest::newRow("RDAP chosen") << QByteArray() << "RDAP" << whois + "Look Up With=RDAP\r\n" << iana;
        QTest::newRow("back to WHOIS") << whois + "Look Up With=RDAP\r\n" << "WHOIS" << whois + "Look Up With=WHOIS\r\n"
                                       << iana;
        QTest::newRow("any case") << whois + "look up with=rdap\r\n" << "" << whois + "Look Up With=RDAP\r\n" << iana;
        QTest::newRow("own bootstrap file") << own + whois + "Look Up With=RDAP\r\n" << ""
                                            << own + whois + "Look Up With=RDAP\r\n" << "https://rdap.example.net/dns.json";
    }
    void lookUpSetting()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, choice);
        QFETCH(QByteArray, written);
        QFETCH(QString, bootstrap);
        const QByteArray original = "[Setup]\r\nServer=a\r\nEMail Address=b\r\nName=c\r\nMailto=d\r\n";
        writeBytes(settingsPath(), original + stored);
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        if (!choice.isEmpty())
            runSetup(*form, [&](TSetupDlg *d) {
                QCOMPARE(d->LookUpWithCombo->currentText(), stored.contains("=RDAP") ? "RDAP" : "WHOIS");
                QCOMPARE(d->LookUpWithCombo->nextInFocusChain(), d->WhoIsServerEdit);
                d->LookUpWithCombo->setCurrentText(choice);
                QCOMPARE(d->WhoIsServerEdit->isEnabled(), choice == "WHOIS");
            }, QDialog::Accepted);
        const QString searched = written.contains("=RDAP") ? "RDAP" : "whois.internic.net";
        QCOMPARE(form->findChild<QWidget *>("bLookUp")->toolTip(),
                 "Searches " + searched + " for the name you entered to the left.");
        form->close();
        QCOMPARE(readBytes(settingsPath()), original + written);
        QCOMPARE(LookUpSettings::read(IniDocument::parse(original + stored), "Setup").rdapBootstrap.toString(), bootstrap);
        QVERIFY(prompter.log.isEmpty());
    }

    // "Check Network": on unless the file says No, written last and only once
    // changed (setupDialogShowsAndTakesTheSettings: a file without it stays so).
    void checkNetworkSetting_data()
    {
        QTest::addColumn<QByteArray>("stored");  // after the WhoIs server
        QTest::addColumn<bool>("ticked");        // in the setup dialog
        QTest::addColumn<QByteArray>("written"); // after the WhoIs server
        QTest::newRow("turned off") << QByteArray("Look Up With=RDAP\r\n") << false
                                    << QByteArray("Look Up With=RDAP\r\nCheck Network=No\r\n");
        QTest::newRow("on again") << QByteArray("check network=no\r\n") << true << QByteArray("Check Network=Yes\r\n");
    }
    void checkNetworkSetting()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, ticked);
        QFETCH(QByteArray, written);
        const QByteArray before = "[Setup]\r\nServer=a\r\nEMail Address=b\r\nName=c\r\nMailto=d\r\nWhoIs Server=w\r\n";
        writeBytes(settingsPath(), before + stored);
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        runSetup(*form, [&](TSetupDlg *d) {
            QCOMPARE(d->CheckNetworkBox->isChecked(), !ticked);
            d->CheckNetworkBox->setChecked(ticked);
        }, QDialog::Accepted);
        form->close();
        QCOMPARE(readBytes(settingsPath()), before + written);
    }

    // The EPP keys: after every other key and each only once set; a file that
    // holds them, opened and closed with OK, keeps its bytes; the next start shows them.
    void eppSettings_data()
    {
        QTest::addColumn<QByteArray>("stored");  // after the WhoIs server
        QTest::addColumn<QStringList>("typed");  // server, client, password, certificate, key, CA; empty: untouched
        QTest::addColumn<QByteArray>("written"); // after the WhoIs server
        const QByteArray all = "EPP Server=epp.example.net:7000\r\nEPP Client ID=ClientX\r\nEPP Certificate=c.pem\r\n"
                               "EPP Key=k.pem\r\nEPP CA File=ca.pem\r\nEPP Password=foo-BAR2\r\n";
        QTest::newRow("set") << QByteArray() << QStringList{"epp.example.net:7000", "ClientX", "foo-BAR2", "c.pem", "k.pem", "ca.pem"}
                             << all;
        QTest::newRow("unchanged") << all << QStringList() << all;
        QTest::newRow("server only") << QByteArray() << QStringList{"epp.example.net", "", "", "", "", ""}
                                     << QByteArray("EPP Server=epp.example.net\r\n");
        QTest::newRow("emptied") << QByteArray("EPP Server=epp.example.net\r\nEPP Hosts=Attributes\r\n")
                                 << QStringList{"", "", "", "", "", ""}
                                 << QByteArray("EPP Server=\r\nEPP Hosts=Attributes\r\n");
    }
    void eppSettings()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, written);
        writeBytes(m_dir.filePath("k.pem"), "-----BEGIN PRIVATE KEY-----\n");
        QVERIFY(QFile::setPermissions(m_dir.filePath("k.pem"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QByteArray before = "[Setup]\r\nServer=a\r\nEMail Address=b\r\nName=c\r\nMailto=d\r\nWhoIs Server=w\r\n";
        writeBytes(settingsPath(), before + stored);
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        const bool usable = !typed.value(0, stored.contains("Server=epp") ? "x" : "").isEmpty();
        runSetup(*form, [&](TSetupDlg *d) {
            EppSetupPage *g = d->Epp;
            QLineEdit *edits[] = {g->EppServerEdit, g->EppClientIdEdit, g->EppPasswordEdit,
                                  g->EppCertificateEdit, g->EppKeyEdit, g->EppCaFileEdit};
            for (int i = 0; i < typed.size(); ++i)
                edits[i]->setText(typed[i]);
        }, QDialog::Accepted);
        QCOMPARE(form->control<QPushButton>("HostSendToRegistry")->isEnabled(), usable);
        form->close();
        QCOMPARE(readBytes(settingsPath()), before + written);
        // Read back as written.
        auto again = makeForm(settingsPath(), prompter);
        const EppSetup shown = shownSettings(*again).epp;
        if (!typed.isEmpty())
            QCOMPARE((QStringList{shown.server, shown.clientId, shown.password, shown.certificate, shown.key, shown.caFile}),
                     typed);
        QCOMPARE(prompter.errors, QStringList());
    }

    // A key file others may read: OK is refused, the reason under the field, until it is the user's alone.
    void eppKeyOthersMayReadIsRefused()
    {
        const QString key = m_dir.filePath("open.key");
        writeBytes(key, "-----BEGIN PRIVATE KEY-----\n");
        QVERIFY(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther));
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        runSetup(*form, [&](TSetupDlg *d) {
            d->Epp->EppKeyEdit->setText(key);
            d->accept();
            QVERIFY(d->isVisible());
            QVERIFY(d->Epp->EppKeyNote->isVisible());
            QVERIFY2(d->Epp->EppKeyNote->text().contains("Others may read this key file (mode 644)"),
                     qPrintable(d->Epp->EppKeyNote->text()));
            // Shown whole: the page holds two notes without growing.
            const QRect note(d->Epp->EppKeyNote->mapTo(d, QPoint()), d->Epp->EppKeyNote->size());
            QVERIFY(d->contentsRect().contains(note));
            QVERIFY(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }, QDialog::Accepted);
        QCOMPARE(shownSettings(*form).epp.key, key);
    }

    void connectionSettingsAreKeptAfterTheOthers()
    {
        writeBytes(settingsPath(), "[Setup]\r\nServer=mail.example.com\r\nEMail Address=me@example.com\r\nName=Pat\r\n"
                                   "Mailto=hostmaster@example.net\r\n");
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        runSetup(*form, [](TSetupDlg *d) {
            QCOMPARE(d->SecurityCombo->currentText(), QStringLiteral("None"));
            QCOMPARE(d->PasswordEdit->echoMode(), QLineEdit::Password);
            d->SecurityCombo->setCurrentText("STARTTLS");
            d->LoginNameEdit->setText("pat@example.com");
            d->PasswordEdit->setText("pa ss=word");
        }, QDialog::Accepted);
        QCOMPARE(shownSettings(*form).mail.security, TSmtpSecurity::StartTls);
        form->close();
        const QByteArray written = "[Setup]\r\nServer=mail.example.com\r\nEMail Address=me@example.com\r\nName=Pat\r\n"
                                   "Mailto=hostmaster@example.net\r\nSecurity=STARTTLS\r\nUser Name=pat@example.com\r\n"
                                   "Password=pa ss=word\r\nWhoIs Server=whois.internic.net\r\n";
        QCOMPARE(readBytes(settingsPath()), written);

        // The next start shows them again; switching back to none clears them in the file.
        ScriptedPrompter again;
        auto next = makeForm(settingsPath(), again);
        runSetup(*next, [](TSetupDlg *d) {
            QCOMPARE(d->SecurityCombo->currentText(), QStringLiteral("STARTTLS"));
            QCOMPARE(d->LoginNameEdit->text(), QStringLiteral("pat@example.com"));
            QCOMPARE(d->PasswordEdit->text(), QStringLiteral("pa ss=word"));
            d->SecurityCombo->setCurrentText("None");
            d->LoginNameEdit->clear();
            d->PasswordEdit->clear();
        }, QDialog::Accepted);
        const MailSettings none = shownSettings(*next).mail;
        QVERIFY(none.security == TSmtpSecurity::None && none.userName.isEmpty() && none.password.isEmpty());
        next->close();
        QCOMPARE(readBytes(settingsPath()), QByteArray("[Setup]\r\nServer=mail.example.com\r\nEMail Address=me@example.com\r\n"
                                                       "Name=Pat\r\nMailto=hostmaster@example.net\r\nSecurity=None\r\n"
                                                       "User Name=\r\nPassword=\r\nWhoIs Server=whois.internic.net\r\n"));
    }

    void unwritableSettingsFileIsReportedAndTheWindowStillCloses()
    {
        const QString path = m_dir.filePath("no-such-folder/zandolet.ini");
        ScriptedPrompter prompter;
        auto form = makeForm(path, prompter);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->close();
        QCOMPARE(prompter.errors, QStringList{QStringLiteral("Unable to write to ") + path});
        QVERIFY(!form->isVisible());
    }

    void exitMenuClosesAndWritesOnce()
    {
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        form->show();
        form->Exit1Click();
        QVERIFY(!form->isVisible());
        QVERIFY(readBytes(settingsPath()).startsWith("[Setup]\r\nServer=\r\n"));
    }
    // Enter presses the focused button; on a field it means OK.
    void enterActsOnTheFocusedControl_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("server");
        QTest::newRow("Cancel") << "CancelButton" << "a";
        QTest::newRow("OK") << "OKButton" << "changed";
        QTest::newRow("field") << "UserNameEdit" << "changed";
    }
    void enterActsOnTheFocusedControl()
    {
        QFETCH(QString, focus);
        QFETCH(QString, server);
        writeBytes(settingsPath(), "[Setup]\r\nServer=a\r\n");
        ScriptedPrompter prompter;
        auto form = makeForm(settingsPath(), prompter);
        bool shown = false;
        whenShown<TSetupDlg>([&](TSetupDlg *d) {
            shown = true;
            d->ServerEdit->setText("changed");
            auto *target = d->findChild<QWidget *>(focus);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            // Whatever the key did, the dialog must not stay open.
            if (d->isVisible())
                d->reject();
        });
        form->Setup2Click();
        QVERIFY(shown);
        QCOMPARE(shownSettings(*form).mail.server, server);
    }

    // A pasted line break must not reach the settings file, where it would
    // start a section of its own and lose the settings at the next start.
    void pastedLineBreaksNeverReachTheSettingsFile()
    {
        // A stored bare CR or control character is mended at the start, and the status says so.
        writeBytes(settingsPath(), "[Setup]\r\nServer=smtp.example.net\rRCPT TO:<x@example.net>\r\n"
                                   "Name=Jane\x1b" "Doe\r\n");
        QString status;
        {
            ScriptedPrompter prompter;
            auto form = makeForm(settingsPath(), prompter);
            status = form->control<QLineEdit>("hoststatus")->text();
            QApplication::clipboard()->setText(QStringLiteral("a\r\n[Other]\r\nk=v"));
            runSetup(*form, [](TSetupDlg *d) {
                d->ServerEdit->end(false);
                d->ServerEdit->paste();
                d->UserNameEdit->paste();
            }, QDialog::Accepted);
            form->close();
            QCOMPARE(prompter.errors, QStringList());
        }
        QVERIFY(!readBytes(settingsPath()).contains("[Other]"));
        ScriptedPrompter prompter;
        auto again = makeForm(settingsPath(), prompter);
        QCOMPARE(shownSettings(*again).mail.server, QStringLiteral("smtp.example.net"));
        QCOMPARE(shownSettings(*again).mail.senderName, QStringLiteral("JaneDoe"));
        QCOMPARE(status, "Removed control characters from Name and kept only the first line of Server in [Setup] of "
                         "zandolet.ini");
    }

    void settingsFileLocation_data()
    {
        QTest::addColumn<QString>("layout");     // "build": a folder the user writes; "installed": bin/ beside
                                                 // share/applications; "read-only": a folder nobody may write
        QTest::addColumn<QString>("configHome"); // XDG_CONFIG_HOME, relative to the case's folder when not empty
        QTest::addColumn<QString>("expected");   // relative to the case's folder; "~" is HOME

        QTest::newRow("build tree") << "build" << "cfg" << "prog/zandolet.ini";
        QTest::newRow("installed") << "installed" << "cfg" << "cfg/zandolet/zandolet.ini";
        QTest::newRow("read-only folder") << "read-only" << "cfg" << "cfg/zandolet/zandolet.ini";
        QTest::newRow("installed, no config home") << "installed" << "" << "~/.config/zandolet/zandolet.ini";
        QTest::newRow("installed, relative config home") << "installed" << "!relative" << "~/.config/zandolet/zandolet.ini";
    }

    // Where the settings are read from and written to, by the real window.
    void settingsFileLocation()
    {
        QFETCH(QString, layout);
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        if (layout == "read-only" && geteuid() == 0)
            QSKIP("every folder is writable to root");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(layout == "installed" ? "usr/bin/zandolet" : "prog/zandolet");
        writeBytes(program, "program");
        if (layout == "installed")
            writeBytes(dir.filePath("usr/share/applications/zandolet.desktop"), "[Desktop Entry]\n");
        // A settings file beside the program that only the build tree may use.
        writeBytes(QFileInfo(program).absolutePath() + "/zandolet.ini", "[Setup]\r\nServer=beside\r\n");
        const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.filePath("prog"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
            qputenv("HOME", savedHome);
            if (savedConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", savedConfig);
        });
        qputenv("HOME", dir.filePath("home").toLocal8Bit());
        if (configHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome.startsWith('!') ? configHome.mid(1).toLocal8Bit()
                                                                   : dir.filePath(configHome).toLocal8Bit());
        if (layout == "read-only")
            QVERIFY(QFile::setPermissions(dir.filePath("prog"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        const QString path = SettingsLocation::forProgram(program);
        const QString wanted = expected.startsWith('~') ? dir.filePath("home") + expected.mid(1) : dir.filePath(expected);
        QCOMPARE(path, wanted);
        if (path.endsWith("/zandolet/zandolet.ini")) {
            // An existing file in the configuration folder is the one read.
            writeBytes(path, "[Setup]\r\nServer=configured\r\n");
            QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                      QFileDevice::ExeOwner);
            ScriptedPrompter prompter;
            auto form = makeForm(path, prompter);
            QCOMPARE(shownSettings(*form).mail.server, QStringLiteral("configured"));
            // A first start: the folder is made owner-only, and closing writes the file there.
            QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
            QVERIFY(SettingsLocation::makeFolder(path));
            QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
            form->close();
            QVERIFY(readBytes(path).startsWith("[Setup]\r\nServer=configured\r\n"));
            QCOMPARE(prompter.errors, QStringList());
        }
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
