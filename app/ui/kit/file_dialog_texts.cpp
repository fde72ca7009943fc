/*
 * Pairs every FileDialogText value with its French, English and Arabic wording, in that order. The
 * dialog asks for a text by its enum value, and fileDialogText() hands the value and the current
 * localizations to catalogueText() for the lookup.
 */
#include "ui/kit/file_dialog_texts.h"

namespace torvel {

// The strings of a row are told apart by position alone, so a new row needs its key first and then
// the languages in the same order. replaceQuestion carries %1 for the file's name in each
// language, and fileDialogText() takes no argument for it, so the name goes in after the lookup.
TORVEL_TEXT_CATALOGUE(
    FileDialogText,
    {
        {chooseFile, u"Choisir un fichier", u"Choose a file", u"اختيار ملف"},
        {saveFile, u"Enregistrer le fichier", u"Save the file", u"حفظ الملف"},
        {open, u"Ouvrir", u"Open", u"فتح"},
        {save, u"Enregistrer", u"Save", u"حفظ"},
        {cancel, u"Annuler", u"Cancel", u"إلغاء"},
        {parentFolder, u"Dossier parent", u"Parent folder", u"المجلد الأعلى"},
        {fileName, u"Nom du fichier", u"File name", u"اسم الملف"},
        {emptyFolder, u"Ce dossier est vide.", u"This folder is empty.", u"هذا المجلد فارغ."},
        {folderMissing, u"Ce dossier n\u2019existe plus.", u"This folder no longer exists.",
         u"هذا المجلد لم يعد موجودًا."},
        {folderUnreadable, u"Ce dossier ne peut pas être ouvert.", u"This folder cannot be opened.",
         u"لا يمكن فتح هذا المجلد."},
        {nameEmpty, u"Saisissez un nom de fichier.", u"Type a file name.", u"اكتب اسم الملف."},
        {nameInvalid, u"Un nom de fichier ne peut pas contenir « / ».", u"A file name cannot contain \u201c/\u201d.",
         u"لا يمكن أن يحتوي اسم الملف على «/»."},
        {nameIsFolder, u"Un dossier porte déjà ce nom. Choisissez-en un autre.",
         u"A folder already has this name. Choose another one.", u"يحمل مجلد هذا الاسم بالفعل. اختر اسمًا آخر."},
        {fileMissing, u"Ce fichier n\u2019existe plus.", u"This file no longer exists.", u"هذا الملف لم يعد موجودًا."},
        {replaceQuestion, u"Un fichier nommé %1 existe déjà ici. Le remplacer ?",
         u"A file named %1 is already here. Replace it?", u"يوجد هنا ملف باسم %1 بالفعل. هل تريد استبداله؟"},
        {replace, u"Remplacer", u"Replace", u"استبدال"},
        {keep, u"Ne pas remplacer", u"Don\u2019t replace", u"عدم الاستبدال"},
    });

} // namespace torvel
