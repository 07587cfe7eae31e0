/*
 * German user-facing texts for the Microsoft and Minecraft sign-in, the stored session, sign-out
 * and the loopback browser pages. Most are whole sentences that the auth code returns as command
 * errors, picked case by case. A few are fragments that are joined with a step label, an HTTP
 * status or a host from the build settings. The three loopback replies are string_view rather than
 * const char*. Nothing here holds state.
 */
#pragma once
// Fixed texts of the sign-in, the stored session and the loopback pages.

#include <string_view>

namespace auth::msg {

// Passed to the lock on the Minecraft session in sign_out as the text to report when that lock
// cannot be taken.
inline constexpr const char* kSessionBusy = "Sitzung ist belegt.";
inline constexpr const char* kLoginBusy = "Anmeldung ist belegt.";
inline constexpr const char* kLoginCancelled = "Anmeldung abgebrochen.";

// Tells the user that the Microsoft sign-in is not enabled in this build and that they have
// nothing to set up.
inline constexpr const char* kNotConfigured =
    "Die Microsoft-Anmeldung ist in dieser Testversion noch nicht freigeschaltet. Du musst nichts einrichten.";
inline constexpr const char* kPreparationFailed = "Microsoft-Anmeldung konnte nicht vorbereitet werden.";
// Reports that the local loopback sign-in could not be opened and asks the user to try again.
inline constexpr const char* kListenerFailed = "Die lokale Anmeldung konnte nicht geöffnet werden. Bitte erneut versuchen.";
inline constexpr const char* kLoginNotPrepared = "Die Anmeldung konnte nicht vorbereitet werden.";
inline constexpr const char* kBrowserNotOpened = "Das Microsoft-Anmeldefenster konnte nicht im Standardbrowser geöffnet werden.";
inline constexpr const char* kNoLoginPending = "Es läuft keine Anmeldung.";
// Reports that Microsoft's redirect back to the loopback listener was not received.
inline constexpr const char* kNoCallback = "Die Rückmeldung von Microsoft konnte nicht empfangen werden.";
inline constexpr const char* kLoginDenied = "Die Anmeldung wurde bei Microsoft abgebrochen oder nicht freigegeben.";
// Reports that the sign-in expired and asks the user to try again.
inline constexpr const char* kLoginExpired = "Die Anmeldung ist abgelaufen. Bitte erneut versuchen.";

// The loopback replies: the code arrived, the sign-in was refused, the request is not ours.
inline constexpr std::string_view kPageArrived =
    "<!doctype html><html lang=de><meta charset=utf-8><meta name=viewport content='width=device-width'><title>Kest "
    "Anmeldung</title><body style='background:#080d18;color:#edf4ff;font:18px system-ui;padding:10vh 12vw'><h1>Zurück zu "
    "Kest.</h1><p>Die Microsoft-Antwort ist angekommen. Kest lädt jetzt dein Minecraft-Profil.</p><p>Du kannst dieses "
    "Fenster schließen.</p></body></html>";
inline constexpr std::string_view kPageCancelled =
    "<!doctype html><html lang=de><meta charset=utf-8><title>Kest Anmeldung</title><body><h1>Anmeldung "
    "abgebrochen.</h1><p>Du kannst zu Kest zurückkehren und es erneut versuchen.</p></body></html>";
// Says that the request does not belong to an active sign-in; unlike the two pages above, it is
// plain text with no HTML.
inline constexpr std::string_view kTextNotOurs = "Diese Anfrage gehört nicht zu einer aktiven Kest-Anmeldung.";

// Service texts for the Microsoft token endpoint; service_client passes an unreachable text such
// as this one to ask_service, which returns it when there is no reply or the address does not
// parse.
inline constexpr const char* kMicrosoftUnreachable = "Verbindung zu Microsoft unterbrochen.";
inline constexpr const char* kNoAccessToken = "Microsoft hat kein Zugangstoken geliefert.";
inline constexpr const char* kNoRefreshToken = "Microsoft hat keine erneuerbare Sitzung geliefert.";

// Used by restore_account: the unreachable text for the refresh request, and kSessionExpired when
// the refresh reply has no text access_token.
inline constexpr const char* kRefreshUnreachable = "Die Sitzung konnte nicht erneuert werden. Bitte Internetverbindung prüfen.";
inline constexpr const char* kSessionExpired = "Die Microsoft-Sitzung ist abgelaufen. Bitte erneut anmelden.";
// These come from read_stored_sign_in: an unreadable credential entry, a secret that is not JSON,
// no client ID in use, and a missing refreshToken, in that order.
inline constexpr const char* kStoredUnreachable = "Die gespeicherte Microsoft-Sitzung ist nicht zugänglich.";
inline constexpr const char* kStoredInvalid = "Die gespeicherte Sitzung ist ungültig. Bitte erneut anmelden.";
inline constexpr const char* kNoClientId = "Microsoft-App-ID fehlt.";
inline constexpr const char* kStoredIncomplete = "Die gespeicherte Sitzung ist unvollständig.";
// The failure text that restore_account hands to store_session when the renewed session cannot be
// saved.
inline constexpr const char* kRenewedNotStored = "Die erneuerte Sitzung konnte nicht sicher gespeichert werden.";
// Sign-out errors: credential removal that reports failed, and an existing account file that
// cannot be deleted.
inline constexpr const char* kStoredNotRemoved = "Die gespeicherte Sitzung konnte nicht aus Windows entfernt werden.";
inline constexpr const char* kProfileNotRemoved = "Das lokale Profil konnte nicht entfernt werden.";

inline constexpr const char* kStoreUnavailable = "Windows-Anmeldeinformationsverwaltung ist nicht verfügbar.";
inline constexpr const char* kStoreWriteFailed = "Die Sitzung konnte nicht sicher in Windows gespeichert werden.";

inline constexpr const char* kBadProfile = "Ungültiges Profil.";
inline constexpr const char* kProfileNotPrepared = "Profil konnte nicht vorbereitet werden.";
inline constexpr const char* kProfileNotSaved = "Profil konnte nicht gespeichert werden.";
inline constexpr const char* kProfileNotTaken = "Profil konnte nicht übernommen werden.";
inline constexpr const char* kMarkerNotSaved = "Anmeldestatus konnte nicht gespeichert werden.";

inline constexpr const char* kClientIdNotUuid = "Die Application-ID muss eine gültige UUID sein.";
inline constexpr const char* kClientIdNotSaved = "Die App-ID konnte nicht gespeichert werden.";
inline constexpr const char* kReviewNotOpened = "Das Minecraft-Freigabeformular konnte nicht geöffnet werden.";

// The labels that name a step in the two texts of a failed service reply.
inline constexpr const char* kLabelMicrosoft = "Microsoft-Anmeldung";
// kLabelRefresh, kLabelXbox and kLabelProfile are passed as labels to read_service_json and
// post_token_form.
inline constexpr const char* kLabelRefresh = "Sitzung erneuern";
inline constexpr const char* kLabelXbox = "Xbox-Anmeldung";
inline constexpr const char* kLabelProfile = "Minecraft-Profil";
// label + kStatusFailed + status + kStatusFailedEnd; label + kInvalidReply
inline constexpr const char* kStatusFailed = " fehlgeschlagen (HTTP ";
// Example: label kLabelXbox with status 401 gives "Xbox-Anmeldung fehlgeschlagen (HTTP 401). Bitte
// die App-Registrierung und Verbindung prüfen."
inline constexpr const char* kStatusFailedEnd = "). Bitte die App-Registrierung und Verbindung prüfen.";
inline constexpr const char* kInvalidReply = ": ungültige Antwort des Dienstes.";

// Returned by auth_http_client when the HTTP client cannot be built.
inline constexpr const char* kNetworkNotReady = "Netzwerk konnte nicht vorbereitet werden.";

// XSTS texts in chain order: user step unreachable, no user Token, XSTS unreachable, XSTS body not
// JSON, no XSTS Token, no uhs in DisplayClaims.xui.
inline constexpr const char* kXboxUnreachable = "Xbox Live ist nicht erreichbar.";
inline constexpr const char* kNoXboxToken = "Xbox Live hat kein Sitzungstoken geliefert.";
inline constexpr const char* kXstsUnreachable = "Xbox-Berechtigung konnte nicht geprüft werden.";
inline constexpr const char* kXstsInvalid = "Xbox Live hat eine ungültige Antwort geliefert.";
inline constexpr const char* kNoXstsToken = "Xbox-Berechtigung fehlt.";
inline constexpr const char* kNoUserHash = "Xbox-Spielerprofil fehlt.";
// Chosen by xsts_refusal for one specific XErr value of a refused XSTS reply.
inline constexpr const char* kFamilyApproval = "Das Xbox-Konto benötigt eine Freigabe durch die Familienverwaltung.";
// + the Xbox website's host + kNoXboxProfileEnd
inline constexpr const char* kNoXboxProfile = "Für dieses Microsoft-Konto fehlt ein Xbox-Profil. Bitte auf ";
inline constexpr const char* kNoXboxProfileEnd = " einrichten.";
// The refusal text for any other or missing XErr.
inline constexpr const char* kXstsRefused =
    "Xbox Live hat den Zugriff nicht freigegeben. Bitte Konto- und App-Berechtigungen prüfen.";

inline constexpr const char* kMinecraftUnreachable = "Minecraft Services ist nicht erreichbar.";
inline constexpr const char* kNoMinecraftSession = "Minecraft-Sitzung fehlt.";
// Chosen by minecraft_login_error for status 403 with details.reason ACCOUNT_BANNED or
// ACCOUNT_SUSPENDED.
inline constexpr const char* kAccountBanned =
    "Minecraft Services meldet eine Kontosperre. Bitte den offiziellen Minecraft-Support kontaktieren.";
// Chosen for a 403 whose errorMessage contains "invalid app registration" when compared in lower
// case; kAccessRefused covers every other 403.
inline constexpr const char* kAppNotApproved =
    "Minecraft-App-Freigabe fehlt. Kests registrierte App muss zusätzlich vom Minecraft-Team zugelassen werden. Die "
    "Microsoft-Anmeldung und Xbox-Prüfung waren erfolgreich.";
inline constexpr const char* kAccessRefused =
    "Minecraft Services verweigert den Zugriff (HTTP 403). Die Antwort nennt keine eindeutig zuordenbare Ursache; eine "
    "fehlende App-Freigabe ist möglich.";
// Status 429 gives kTooManyRequests; statuses 500 to 599 give kServicesDown.
inline constexpr const char* kTooManyRequests =
    "Minecraft Services erhält gerade zu viele Anfragen. Bitte später erneut versuchen.";
inline constexpr const char* kServicesDown = "Minecraft Services ist gerade nicht verfügbar. Bitte später erneut versuchen.";
// + status + kLoginFailedEnd
inline constexpr const char* kLoginFailed = "Minecraft-Anmeldung fehlgeschlagen (HTTP ";
// Example: status 400 gives "Minecraft-Anmeldung fehlgeschlagen (HTTP 400). Bitte erneut versuchen
// oder den Minecraft-Support kontaktieren."
inline constexpr const char* kLoginFailedEnd = "). Bitte erneut versuchen oder den Minecraft-Support kontaktieren.";

inline constexpr const char* kProfileUnreachable = "Minecraft-Profil ist nicht erreichbar.";
// Returned when the profile request answers 404, before the body is read.
inline constexpr const char* kNoJavaProfile = "Dieses Konto besitzt noch kein eingerichtetes Minecraft: Java Edition-Profil.";
inline constexpr const char* kNoPlayerId = "Minecraft-Spieler-ID fehlt.";
inline constexpr const char* kNoPlayerName = "Minecraft-Spielername fehlt.";
// Skin texts: a skin url that does not parse, no reply from the texture host, and a reply whose
// body could not be read; other skin problems raise no error.
inline constexpr const char* kBadSkinAddress = "Ungültige Skin-Adresse.";
inline constexpr const char* kSkinNotLoaded = "Der Minecraft-Skin konnte nicht geladen werden.";
inline constexpr const char* kSkinNotRead = "Der Minecraft-Skin konnte nicht gelesen werden.";

}  // namespace auth::msg
