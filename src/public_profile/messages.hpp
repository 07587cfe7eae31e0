#pragma once
// Fixed texts of the public profile lookup.

namespace public_profile::msg {

inline constexpr const char* kBadName =
    "Bitte deinen Java-Spielernamen eingeben: 3–16 Zeichen, Buchstaben, Zahlen oder Unterstriche.";
inline constexpr const char* kNoNetwork = "Netzwerk nicht verfügbar.";
inline constexpr const char* kUnreachable =
    "Das öffentliche Minecraft-Profil ist gerade nicht erreichbar. Bitte später erneut versuchen.";
inline constexpr const char* kTooLarge = "Die Profilantwort ist zu groß.";
inline constexpr const char* kUnreadable = "Antwort konnte nicht gelesen werden.";

inline constexpr const char* kProfileNotLoaded = "Spielerprofil konnte nicht geladen werden.";
inline constexpr const char* kNameNotFound = "Dieser Minecraft-Java-Spielername wurde nicht gefunden.";
inline constexpr const char* kBadProfileReply = "Ungültige Profilantwort.";
inline constexpr const char* kNoUuid = "Minecraft-UUID fehlt.";
inline constexpr const char* kNoName = "Minecraft-Spielername fehlt.";

inline constexpr const char* kSkinProfileNotLoaded = "Skin-Profil konnte nicht geladen werden.";
inline constexpr const char* kBadSkinReply = "Ungültige Skin-Antwort.";
inline constexpr const char* kSkinIdMismatch = "Die Skin-UUID stimmt nicht überein.";
inline constexpr const char* kNoSkin = "Für dieses Profil ist kein öffentlicher Skin verfügbar.";
inline constexpr const char* kBadSkinData = "Ungültige Skin-Daten.";
inline constexpr const char* kNoSkinFile = "Keine Skin-Datei vorhanden.";
inline constexpr const char* kBadSkinAddress = "Ungültige Skin-Adresse.";
inline constexpr const char* kUnknownSkinSource = "Unbekannte Skin-Quelle.";
inline constexpr const char* kSkinNotLoaded = "Skin-Datei konnte nicht geladen werden.";
inline constexpr const char* kBadSkinImage = "Ungültiges Minecraft-Skinbild.";

}  // namespace public_profile::msg
