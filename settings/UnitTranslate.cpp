/*
 * Holds the client's interface texts in four languages in one constant table, keyed by fixed row
 * numbers, and the updater's texts in a second table indexed by position. Texts are read in the
 * language held in one file-wide current index, which starts as Azerbaijani.
 * SetCurrentLanguageIndex must run before Tr for another language to apply. A row is found by
 * binary search, and a missing row or an invalid language gives an empty string, never some other
 * row's text. Templates use printf-like placeholders that FormatText fills from QVariants in
 * order, and Placeholders lists the placeholders of a template so that a row's four templates can
 * be compared.
 */
#include "UnitTranslate.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the client's text table: a row number and its text in every language. The table must
// stay sorted by row with no row given twice. FindRow's lower_bound depends on that order, and of
// two entries for one row only the first could ever be found. A gap in the numbers, such as 52,
// 58, 66 to 70 or 72 to 82, is simply a row that FindRow reports as absent.
struct TRow
{
    // The value is not the entry's position. Rows 0 to 51 sit at positions 0 to 51, but row 53
    // sits at position 52 because 52 is missing, and from there on the row number runs ahead of
    // the position.
    qint32 row;
    // Indexed by language index, 0 to LanguageCount-1, in the same order as LanguageNames and the
    // columns of UpdaterTable. Each entry points to a null-terminated UTF-16 literal, which
    // QString::fromUtf16 reads up to its terminator.
    const char16_t *text[LanguageCount]; // English, Azerbaijani, Russian, Turkish
};

// Sorted by row; the numbering has gaps on purpose, the rows are fixed identifiers.
constexpr TRow Table[] = {
    {0, {u"Start page", u"Başlanğıc səhifə", u"Начальная страница", u"Başlangıç sayfası"}},
    {1, {u"New exam", u"Yeni imtahan", u"Новый экзамен", u"Yeni sınav"}},
    {2, {u"Open the exam", u"İmtahanı aç", u"Открыть экзамен", u"Sınavı aç"}},
    {3, {u"Save exam", u"İmtahanı yadda saxla", u"Сохранить экзамен", u"Sınavı kaydet"}},
    {4, {u"Save exam as", u"İmtahanı qeyd edin", u"Сохранить экзамен как", u"Sınavı farklı kaydet"}},
    {5, {u"Close exam", u"İmtahanı bağla", u"Закрыть экзамен", u"Sınavı kapat"}},
    {6, {u"Exit", u"Çıxış", u"Выход", u"Çıkış"}},
    {7, {u"Could not connect to network!", u"Şəbəkəyə qoşulmaq mümkün olmadı!", u"Не удалось подключиться к сети!",
         u"Ağa bağlanılamadı!"}},
    {8, {u"Reopen", u"Yenidən aç", u"Открыть заново", u"Yeniden aç"}},
    {9, {u"\"Tavelko\" - online exam software", u"\"Tavelko\" - onlayn imtahan proqramı",
         u"\"Tavelko\" - программа для онлайн-экзаменов", u"\"Tavelko\" - çevrimiçi sınav yazılımı"}},
    {10, {u"Select interface language", u"İnterfeys dilini seçin", u"Выберите язык интерфейса",
          u"Arayüz dilini seçin"}},
    {11, {u"Your automatic identifier", u"Avtomatik identifikatorunuz", u"Ваш автоматический идентификатор",
          u"Otomatik tanımlayıcınız"}},
    {12, {u"Downloading started!", u"Yükləmə başladı!", u"Загрузка началась!", u"İndirme başladı!"}},
    {13, {u"Select exam model", u"İmtahan modelini seçin", u"Выберите модель экзамена", u"Sınav modeli seçin"}},
    {14, {u"Downloading exam models and database structure!",
          u"İmtahan modelləri və verilənlər bazası strukturu endirilir!",
          u"Скачивание моделей экзаменов и структуры базы данных!",
          u"Sınav modelleri ve veritabanı yapısı indiriliyor!"}},
    {15, {u"%s {Duration: %s}", u"%s {Müddəti: %s}", u"%s {Продолжительность: %s}", u"%s {Süre: %s}"}},
    {16, {u"Downloading exam model!", u"İmtahan modeli yüklənir!", u"Скачивание экзаменационной модели!",
          u"Sınav modeli indiriliyor!"}},
    {17, {u"From the list on the right, select up to the topic you know for each subject.\r\n"
          u"Exam questions are randomly selected from these topics.\r\n"
          u"After making your selection, click on the \"Create exam\" button.",
          u"Sağdakı siyahıdan hər bir mövzu üçün bildiyiniz mövzunu seçin.\r\n"
          u"İmtahan sualları bu mövzular arasından təsadüfi seçilir.\r\n"
          u"Seçiminizi etdikdən sonra “İmtahanı yarat” düyməsini sıxın.",
          u"Из списка справа выберите известную вам тему по каждому предмету.\r\n"
          u"Экзаменационные вопросы выбираются случайным образом из этих тем.\r\n"
          u"Сделав свой выбор, нажмите кнопку «Создать экзамен».",
          u"Sağdaki listeden her ders için bildiğiniz konuyu seçin.\r\n"
          u"Sınav soruları bu konulardan rastgele seçilmektedir.\r\n"
          u"Seçiminizi yaptıktan sonra “Sınav oluştur” butonuna tıklayınız."}},
    {18, {u"Start exam", u"İmtahana başlayın", u"Начать экзамен", u"Sınava başla"}},
    {19, {u"It was not possible to prepare the exam questions under the given conditions!",
          u"Verilmiş şərtlərlə imtahan suallarını hazırlamaq mümkün olmadı!",
          u"В данных условиях подготовить экзаменационные вопросы было невозможно!",
          u"Sınav sorularını verilen koşullarda hazırlamak mümkün olmadı!"}},
    {20, {u"Create exam", u"İmtahanı yarat", u"Создать экзамен", u"Sınav oluştur"}},
    {21, {u"Until we prepare the exam, you can be busy with other things on the computer...",
          u"Biz imtahanı hazırlayana qədər kompüterdə başqa işlərlə məşğul ola bilərsiniz...",
          u"Пока мы не подготовим экзамен, вы можете заняться другими делами на компьютере...",
          u"Biz sınava hazırlanana kadar siz bilgisayar başında başka şeylerle meşgul olabilirsiniz..."}},
    {22, {u"Exam questions are being downloaded!", u"İmtahan sualları endirilir!",
          u"Экзаменационные вопросы загружаются!", u"Sınav soruları indiriliyor!"}},
    {23, {u"Subject: \"%s\", question number: %d", u"Fənn: \"%s\", sual nömrəsi: %d",
          u"Предмет: \"%s\", номер вопроса: %d", u"Ders: \"%s\", soru numarası: %d"}},
    {24, {u"There are %d unanswered questions!", u"%d sayda cavablandırmadığınız sual var!",
          u"Осталось %d вопросов без ответов!", u"%d cevaplanmamış soru var!"}},
    {25, {u"Shall we finish the exam?", u"İmtahanı bitirək?", u"Закончим экзамен?", u"Sınavı bitirelim mi?"}},
    {26, {u"EXAM RESULT: %.2f points; Correct %d; Incorrect %d; Unanswered %d",
          u"İMTAHAN NƏTİCƏSİ: %.2f bal; Doğru %d; Yanlış %d; Cavabsız %d",
          u"РЕЗУЛЬТАТ ЭКЗАМЕНА: %.2f балла; Правильных ответов %d; Неправильных ответов %d; Без ответа %d",
          u"SINAV SONUCU: %.2f puan; Doğru %d; Yanlış %d; Cevapsız %d"}},
    {27, {u"\"%s\": %.2f points; Correct %d; Incorrect %d; Unanswered %d",
          u"\"%s\": %.2f bal; Doğru %d; Yanlış %d; Cavabsız %d",
          u"\"%s\": %.2f балла; Правильных ответов %d; Неправильных ответов %d; Без ответа %d",
          u"\"%s\": %.2f puan; Doğru %d; Yanlış %d; Cevapsız %d"}},
    {28, {u"Abort", u"Dayandırmaq", u"Прервать", u"İptal etmek"}},
    {29, {u"You can write and submit your complaints or suggestions about the question here (up to 255 characters).",
          u"Sual haqqında şikayət və ya təkliflərinizi bura yazıb göndərin (ən çoxu 255 simvol)",
          u"Вы можете написать и отправить свои жалобы или предложения по вопросу здесь (до 255 символов).",
          u"Soru ile ilgili şikayet veya önerilerinizi buraya (255 karaktere kadar) yazıp iletebilirsiniz."}},
    {30, {u"Complaint and suggestions", u"Şikayət və təkliflər", u"Жалобы и предложения", u"Şikayet ve öneriler"}},
    {31, {u"Send", u"Göndər", u"Отправить", u"Gönder"}},
    {32, {u"Cancel", u"İmtina", u"Отменить", u"İptal"}},
    {33, {u"Correct answer: %s; Your answer: %s", u"Düzgün cavab: %s; Cavabınız: %s",
          u"Правильный ответ: %s; Ваш ответ: %s", u"Doğru cevap: %s; Verdiğiniz cevap: %s"}},
    {34, {u"Your complaint or suggestion regarding the question will be sent! Shall we continue?",
          u"Sual haqqında şikayət və ya təklifiniz göndəriləcək! Davam edək?",
          u"Ваше жалоба или предложение по вопросу будет отправлено! Продолжим?",
          u"Soruyla ilgili şikayet veya öneriniz gönderilecek! Devam edelim mi?"}},
    {35, {u"Your complaint or suggestion has been sent for consideration!",
          u"Şikayət və ya təklifiniz baxılmaq üçün göndərildi!",
          u"Ваша жалоба или предложение были отправлены на рассмотрение!",
          u"Şikayet veya öneriniz inceleme için gönderildi!"}},
    {36, {u"We must finalize the exam as the allocated time for the exam has ended!",
          u"İmtahan üçün ayrılmış vaxt bitdiyindən imtahanı yekunlaşdırmalıyıq!",
          u"Мы должны завершить экзамен, так как отведенное время на экзамен истекло!",
          u"İmtihan için ayrılan süre tamamlandığından dolayı sınavı tamamlamalıyız!"}},
    {37, {u"You cannot proceed to the next operation because the current operation is not finished!",
          u"Cari əməliyyat bitmədiyi üçün növbəti əməliyyata keçə bilməzsiniz!",
          u"Вы не можете перейти к следующей операции, потому что текущая операция не завершена!",
          u"Geçerli işlem tamamlanmadığı için bir sonraki işleme geçemezsiniz!"}},
    {38, {u"Are you sure you want to return to the start page?",
          u"Başlanğıc səhifəsinə qayıtmağınızdan əminsiniz?",
          u"Вы уверены, что хотите вернуться на стартовую страницу?",
          u"Başlangıç sayfasına dönmek istediğinizden emin misiniz?"}},
    {39, {u"Are you sure you want to create a new exam?", u"Yeni imtahan yaratmağa əminsiniz?",
          u"Вы уверены, что хотите создать новый экзамен?",
          u"Yeni bir sınav oluşturmak istediğinizden emin misiniz?"}},
    {40, {u"Are you sure you want to close the current exam?", u"Cari imtahanı bağlamağa əminsiniz?",
          u"Вы уверены, что хотите закрыть текущий экзамен?",
          u"Mevcut sınavı kapatmak istediğinizden emin misiniz?"}},
    {41, {u"There are no exams to save!", u"Yadda saxlamaq üçün heç bir imtahan yoxdur!",
          u"Нет ни одного экзамена для сохранения!", u"Kaydedilecek hiçbir sınav yok!"}},
    {42, {u"Clear", u"Təmizləmək", u"Очистить", u"Temizlemek"}},
    {43, {u"Retake the same exam", u"Eyni imtahanı yenidən vermək", u"Пересдать тот же экзамен",
          u"Aynı sınavı tekrar almak"}},
    {44, {u"Exam: %s; Duration: %s; Remaining time: %s", u"İmtahan: %s; Müddəti: %s; Qalan vaxt: %s",
          u"Экзамен: %s; Длительность: %s; Оставшееся время: %s", u"Sınav: %s; Süre: %s; Kalan zaman: %s"}},
    {45, {u"Do you want to retake the exam?", u"İmtahanı yenidən vermək istəyirsiniz?",
          u"Хотите пересдать экзамен?", u"Sınavı tekrarlamak istiyor musunuz?"}},
    {46, {u"Do you want to save the current exam?", u"Cari imtahanı yadda saxlamaq istəyirsiniz?",
          u"Вы хотите сохранить текущий экзамен?", u"Mevcut sınavı kaydetmek istiyor musunuz?"}},
    {47, {u"Delete recent list?", u"Son siyahı silinsin?", u"Удалить недавний список?", u"Son liste silinsin mi?"}},
    {48, {u"Exam not found!", u"İmtahan tapılmadı!", u"Экзамен не найден!", u"Sınav bulunamadı!"}},
    {49, {u"Are you sure about leaving the program?", u"Proqramdan çıxmağa əminsiniz?",
          u"Вы уверены, что хотите выйти из программы?", u"Programdan çıkmak konusunda emin misiniz?"}},
    {50, {u"Downloading exam models!", u"İmtahan modelləri endirilir!", u"Скачивание моделей экзаменов!",
          u"Sınav modelleri indiriliyor!"}},
    {51, {u"The exam model is no longer supported!", u"İmtahan modeli artıq dəstəklənmir!",
          u"Модель экзамена больше не поддерживается!", u"İmtahan modeli artık desteklenmiyor!"}},
    {53, {u"Exam model", u"İmtahan modeli", u"Модель экзамена", u"Sınav modeli"}},
    {54, {u"Duration", u"Müddət", u"Продолжительность", u"Süre"}},
    {55, {u"Remaining time", u"Qalan vaxt", u"Оставшееся время", u"Kalan süre"}},
    {56, {u"Past time", u"Keçən vaxt", u"Прошедшее время", u"Geçmiş zaman"}},
    {57, {u"What should we do?", u"Nə edək?", u"Что мы должны делать?", u"Ne yapalım?"}},
    {59, {u"Count of questions", u"Sualların sayı", u"Количество вопросов", u"Soru sayısı"}},
    {60, {u"Number of answered", u"Cavablanmış say", u"Количество отвеченных", u"Yanıtlanan sayı"}},
    {61, {u"Number of unanswered", u"Cavablanmamış say", u"Количество неотвеченных", u"Yanıtlanmamış sayı"}},
    {62, {u"Retake this exam", u"Bu imtahanı təkrar ver", u"Пересдать этот экзамен", u"Bu sınavı tekrar al"}},
    {63, {u"Continue from where you left off", u"Qaldığın yerdən davam et",
          u"Продолжить с того места, где остановился", u"Kaldığın yerden devam et"}},
    {64, {u"Unexpected error. It was not possible to save the file in memory!",
          u"Gözlənilməz səhv. Faylı yaddaşda saxlamaq mümkün olmadı!",
          u"Непредвиденная ошибка. Невозможно сохранить файл в памяти!",
          u"Beklenmeyen hata. Dosyayı bellekte kaydetmek mümkün olmadı!"}},
    {65, {u"Unexpected error. It was not possible to load the file from memory!",
          u"Gözlənilməz səhv. Faylı yaddaşdan yükləmək mümkün olmadı!",
          u"Непредвиденная ошибка. Невозможно загрузить файл из памяти!",
          u"Beklenmeyen hata. Dosyayı bellekten yüklemek mümkün olmadı!"}},
    {71, {u"File", u"Fayl", u"Файл", u"Dosya"}},
    {83, {u"A new version of the program is available! Want to update?",
          u"Proqramın yeni versiyası mövcuddur! Yeniləmək istəyirsiniz?",
          u"Доступна новая версия программы! Хотите обновить?",
          u"Programın yeni bir sürümü mevcut! Güncellemek ister misiniz?"}},
    {84, {u"Unsaved exam", u"Saxlanılmamış imtahan", u"Несохранённый экзамен", u"Kaydedilmemiş sınav"}},
    {85, {u"The exam \"%s\" was not saved when the program last closed.\nAnswered: %d, unanswered: %d. Time left: %s.\nLast saved: %s.",
          u"\"%s\" imtahanı proqram sonuncu dəfə bağlananda saxlanılmamışdı.\nCavablandırılıb: %d, cavabsız: %d. Qalan vaxt: %s.\nSon saxlanma: %s.",
          u"Экзамен \"%s\" не был сохранён, когда программа закрылась в последний раз.\nОтвечено: %d, без ответа: %d. Осталось времени: %s.\nПоследнее сохранение: %s.",
          u"\"%s\" sınavı program en son kapandığında kaydedilmemişti.\nCevaplanan: %d, cevapsız: %d. Kalan süre: %s.\nSon kayıt: %s."}},
    {86, {u"Continue this exam", u"Bu imtahana davam et", u"Продолжить этот экзамен", u"Bu sınava devam et"}},
    {87, {u"Discard it", u"Ləğv et", u"Удалить его", u"Sil"}},
    {88, {u"The recovery copy of the last exam is damaged and could not be opened. It was kept as \"%s\".",
          u"Son imtahanın bərpa nüsxəsi zədəlidir və açıla bilmədi. O, \"%s\" kimi saxlanıldı.",
          u"Резервная копия последнего экзамена повреждена и не может быть открыта. Она сохранена как \"%s\".",
          u"Son sınavın kurtarma kopyası bozuk ve açılamadı. \"%s\" olarak saklandı."}},
    {89, {u"Yes", u"Bəli", u"Да", u"Evet"}},
    {90, {u"No", u"Xeyr", u"Нет", u"Hayır"}},
    {91, {u"OK", u"Oldu", u"ОК", u"Tamam"}},
    {92, {u"Cancel", u"Ləğv et", u"Отмена", u"İptal"}},
    {93, {u"Keys on the exam page:\n"
          u"A-E or 1-5: choose a letter answer (again: take it back)\n"
          u"Digits, \".\" and \"-\": write a number from the left; Backspace: take the last back\n"
          u"1, 2, 3 or Tab: choose the group of a three-group answer (a blue frame shows it); A-E: mark a letter in it\n"
          u"Delete: clear the answer\n"
          u"Space, Right, Down: next question; Left, Up: previous question\n"
          u"F: flag the question for review; Shift+F: next flagged question; U: next unanswered question\n"
          u"Ctrl+wheel, Ctrl++, Ctrl+-: zoom the picture; Ctrl+0: fit it again; double click: fit or 100 %; drag: move it\n"
          u"Tab from the question tree: the keyboard goes to the answer sheet (a dotted frame shows it)\n"
          u"Ctrl+Enter: finish the exam\n"
          u"F1: this help",
          u"İmtahan səhifəsində düymələr:\n"
          u"A-E və ya 1-5: hərfli cavabı seçin (yenidən: geri götürün)\n"
          u"Rəqəmlər, \".\" və \"-\": ədədi soldan yazın; Backspace: sonuncunu geri götürün\n"
          u"1, 2, 3 və ya Tab: üç qruplu cavabın qrupunu seçin (mavi çərçivə onu göstərir); A-E: orada hərfi qeyd edin\n"
          u"Delete: cavabı silin\n"
          u"Boşluq, Sağa, Aşağı: növbəti sual; Sola, Yuxarı: əvvəlki sual\n"
          u"F: sualı yoxlama üçün işarələyin; Shift+F: növbəti işarələnmiş sual; U: növbəti cavabsız sual\n"
          u"Ctrl+təkər, Ctrl++, Ctrl+-: şəkli böyüdün və kiçildin; Ctrl+0: yenidən sığdırın; iki klik: sığdırın və ya 100 %; sürükləyin: yerini dəyişin\n"
          u"Sual ağacından Tab: klaviatura cavab vərəqinə keçir (nöqtəli çərçivə bunu göstərir)\n"
          u"Ctrl+Enter: imtahanı bitirin\n"
          u"F1: bu kömək",
          u"Клавиши на странице экзамена:\n"
          u"A-E или 1-5: выбрать буквенный ответ (повторно: отменить)\n"
          u"Цифры, \".\" и \"-\": записать число слева; Backspace: убрать последний знак\n"
          u"1, 2, 3 или Tab: выбрать группу ответа из трёх групп (её показывает синяя рамка); A-E: отметить в ней букву\n"
          u"Delete: очистить ответ\n"
          u"Пробел, Вправо, Вниз: следующий вопрос; Влево, Вверх: предыдущий вопрос\n"
          u"F: отметить вопрос для проверки; Shift+F: следующий отмеченный вопрос; U: следующий вопрос без ответа\n"
          u"Ctrl+колесо, Ctrl++, Ctrl+-: увеличить или уменьшить рисунок; Ctrl+0: вписать снова; двойной щелчок: вписать или 100 %; перетаскивание: сдвинуть\n"
          u"Tab из дерева вопросов: клавиатура переходит к листу ответов (его показывает пунктирная рамка)\n"
          u"Ctrl+Enter: завершить экзамен\n"
          u"F1: эта справка",
          u"Sınav sayfasındaki tuşlar:\n"
          u"A-E veya 1-5: harfli cevabı seçin (tekrar: geri alın)\n"
          u"Rakamlar, \".\" ve \"-\": sayıyı soldan yazın; Backspace: sonuncuyu geri alın\n"
          u"1, 2, 3 veya Tab: üç gruplu cevabın grubunu seçin (mavi çerçeve onu gösterir); A-E: içinde bir harf işaretleyin\n"
          u"Delete: cevabı temizleyin\n"
          u"Boşluk, Sağ, Aşağı: sonraki soru; Sol, Yukarı: önceki soru\n"
          u"F: soruyu gözden geçirmek için işaretleyin; Shift+F: sonraki işaretli soru; U: sonraki cevapsız soru\n"
          u"Ctrl+tekerlek, Ctrl++, Ctrl+-: resmi yakınlaştırın veya uzaklaştırın; Ctrl+0: yeniden sığdırın; çift tıklama: sığdır veya 100 %; sürükleyin: kaydırın\n"
          u"Soru ağacından Tab: klavye cevap kâğıdına geçer (noktalı çerçeve bunu gösterir)\n"
          u"Ctrl+Enter: sınavı bitirin\n"
          u"F1: bu yardım"}},
    {94, {u"Answer with the mouse or the keyboard (F1 shows the keys)",
          u"Siçan və ya klaviatura ilə cavab verin (F1 düymələri göstərir)",
          u"Отвечайте мышью или клавиатурой (F1 покажет клавиши)",
          u"Fare veya klavye ile cevaplayın (F1 tuşları gösterir)"}},
    {95, {u"Flag this question for review (F)", u"Bu sualı yoxlama üçün işarələyin (F)",
          u"Отметить этот вопрос для проверки (F)", u"Bu soruyu gözden geçirmek için işaretleyin (F)"}},
    {96, {u"Next unanswered question (U)", u"Növbəti cavabsız sual (U)", u"Следующий вопрос без ответа (U)",
          u"Sonraki cevapsız soru (U)"}},
    {97, {u"Next flagged question (Shift+F)", u"Növbəti işarələnmiş sual (Shift+F)",
          u"Следующий отмеченный вопрос (Shift+F)", u"Sonraki işaretli soru (Shift+F)"}},
    {98, {u"Answered: %d\nUnanswered: %d\nFlagged: %d", u"Cavablanıb: %d\nCavabsız: %d\nİşarələnib: %d",
          u"С ответом: %d\nБез ответа: %d\nОтмечено: %d", u"Cevaplanan: %d\nCevapsız: %d\nİşaretli: %d"}},
    {99, {u"%s: %d answered, %d unanswered, %d flagged", u"%s: %d cavablanıb, %d cavabsız, %d işarələnib",
          u"%s: %d с ответом, %d без ответа, %d отмечено", u"%s: %d cevaplanan, %d cevapsız, %d işaretli"}},
    {100, {u"Question %d", u"Sual %d", u"Вопрос %d", u"Soru %d"}},
    {101, {u"answered", u"cavablanıb", u"с ответом", u"cevaplandı"}},
    {102, {u"unanswered", u"cavabsız", u"без ответа", u"cevapsız"}},
    {103, {u"flagged for review", u"yoxlama üçün işarələnib", u"отмечен для проверки", u"gözden geçirmek için işaretli"}},
    {104, {u"Your practice data \"%s\" was damaged. It was kept as \"%s\" and a new store was started.",
           u"Məşq məlumatlarınız \"%s\" zədələnmişdi. O, \"%s\" kimi saxlanıldı və yeni anbar başladıldı.",
           u"Ваши данные занятий \"%s\" были повреждены. Они сохранены как \"%s\", начато новое хранилище.",
           u"Çalışma verileriniz \"%s\" bozulmuştu. \"%s\" olarak saklandı ve yeni bir depo başlatıldı."}},
    {105, {u"Your practice data \"%s\" comes from a newer version of Tavelko. It is left as it is and not used until this version is updated.",
           u"Məşq məlumatlarınız \"%s\" Tavelko-nun daha yeni versiyasındandır. O, olduğu kimi saxlanılır və bu versiya yenilənənə qədər istifadə olunmur.",
           u"Ваши данные занятий \"%s\" созданы более новой версией Tavelko. Они оставлены как есть и не используются, пока эта версия не обновлена.",
           u"Çalışma verileriniz \"%s\" Tavelko'nun daha yeni bir sürümünden. Olduğu gibi bırakıldı ve bu sürüm güncellenene kadar kullanılmıyor."}},
    {106, {u"Answer sheet", u"Cavab vərəqi", u"Бланк ответов", u"Cevap kağıdı"}},
    {107, {u"Column %d: %s", u"Sütun %d: %s", u"Столбец %d: %s", u"Sütun %d: %s"}},
    {108, {u"Group %d: %s", u"Qrup %d: %s", u"Группа %d: %s", u"Grup %d: %s"}},
    {109, {u"Result list", u"Nəticə siyahısı", u"Список результатов", u"Sonuç listesi"}},
    {110, {u"correct answer %s, your answer %s", u"düzgün cavab %s, sizin cavabınız %s", u"правильный ответ %s, ваш ответ %s",
           u"doğru cevap %s, sizin cevabınız %s"}},
    {111, {u"right", u"düzgün", u"верно", u"doğru"}},
    {112, {u"wrong", u"səhv", u"неверно", u"yanlış"}},
    {113, {u"no answer", u"cavab yoxdur", u"нет ответа", u"cevap yok"}},
    {114, {u"Review mistakes", u"Səhvlərə bax", u"Разбор ошибок", u"Hataları incele"}},
    {115, {u"Export PDF", u"PDF-ə ixrac", u"Экспорт в PDF", u"PDF olarak dışa aktar"}},
    {116, {u"Export CSV", u"CSV-yə ixrac", u"Экспорт в CSV", u"CSV olarak dışa aktar"}},
    {117, {u"All (%d)", u"Hamısı (%d)", u"Все (%d)", u"Tümü (%d)"}},
    {118, {u"Wrong (%d)", u"Səhv (%d)", u"Неверные (%d)", u"Yanlış (%d)"}},
    {119, {u"Unanswered (%d)", u"Cavabsız (%d)", u"Без ответа (%d)", u"Cevapsız (%d)"}},
    {120, {u"Flagged (%d)", u"İşarələnmiş (%d)", u"Отмеченные (%d)", u"İşaretli (%d)"}},
    {121, {u"Right (%d)", u"Düzgün (%d)", u"Верные (%d)", u"Doğru (%d)"}},
    {122, {u"Correct answer: %s", u"Düzgün cavab: %s", u"Правильный ответ: %s", u"Doğru cevap: %s"}},
    {123, {u"Your answer: %s", u"Sizin cavabınız: %s", u"Ваш ответ: %s", u"Sizin cevabınız: %s"}},
    {124, {u"Back", u"Geri", u"Назад", u"Geri"}},
    {125, {u"Progress", u"İrəliləyiş", u"Прогресс", u"İlerleme"}},
    {126, {u"Prefer questions I have not seen yet", u"Hələ görmədiyim sualları üstün tut", u"Сначала вопросы, которых я ещё не видел", u"Henüz görmediğim soruları öncelikle getir"}},
    {127, {u"Subject / topic", u"Fənn / mövzu", u"Предмет / тема", u"Ders / konu"}},
    {128, {u"Answered", u"Cavablanıb", u"С ответом", u"Cevaplanan"}},
    {129, {u"Share right", u"Düzgün payı", u"Доля верных", u"Doğru oranı"}},
    {130, {u"Trend (last exams)", u"Meyl (son imtahanlar)", u"Динамика (последние экзамены)", u"Eğilim (son sınavlar)"}},
    {131, {u"Weakest topics first", u"Ən zəif mövzular əvvəlcə", u"Сначала самые слабые темы", u"Önce en zayıf konular"}},
    {132, {u"Score per exam", u"Hər imtahan üzrə bal", u"Баллы за каждый экзамен", u"Sınav başına puan"}},
    {133, {u"Topic %d", u"Mövzu %d", u"Тема %d", u"Konu %d"}},
    {134, {u"Topic unknown", u"Mövzu bilinmir", u"Тема неизвестна", u"Konu bilinmiyor"}},
    {135, {u"No finished exams yet.", u"Hələ bitmiş imtahan yoxdur.", u"Завершённых экзаменов пока нет.", u"Henüz bitmiş sınav yok."}},
    {136, {u"Number;Subject;Topic;Correct answer;Your answer;Result;Flagged", u"Nömrə;Fənn;Mövzu;Düzgün cavab;Sizin cavabınız;Nəticə;İşarələnib", u"Номер;Предмет;Тема;Правильный ответ;Ваш ответ;Результат;Отмечен", u"Numara;Ders;Konu;Doğru cevap;Sizin cevabınız;Sonuç;İşaretli"}},
    {137, {u"Exam result: %s", u"İmtahanın nəticəsi: %s", u"Результат экзамена: %s", u"Sınav sonucu: %s"}},
    {138, {u"Finished: %s. Time used: %s.", u"Bitib: %s. İstifadə olunan vaxt: %s.", u"Завершён: %s. Затрачено времени: %s.", u"Bitti: %s. Kullanılan süre: %s."}},
    {139, {u"Subject", u"Fənn", u"Предмет", u"Ders"}},
    {140, {u"Score", u"Bal", u"Баллы", u"Puan"}},
    {141, {u"Right", u"Düzgün", u"Верно", u"Doğru"}},
    {142, {u"Wrong", u"Səhv", u"Неверно", u"Yanlış"}},
    {143, {u"Unanswered", u"Cavabsız", u"Без ответа", u"Cevapsız"}},
    {144, {u"Topic", u"Mövzu", u"Тема", u"Konu"}},
    {145, {u"Questions", u"Suallar", u"Вопросы", u"Sorular"}},
    {146, {u"Could not export: %s", u"İxrac etmək mümkün olmadı: %s", u"Не удалось экспортировать: %s", u"Dışa aktarılamadı: %s"}},
    {147, {u"Total", u"Cəmi", u"Итого", u"Toplam"}},
    {148, {u"Show this help and end.", u"Bu köməyi göstər və bitir.", u"Показать эту справку и выйти.", u"Bu yardımı göster ve çık."}},
    {149, {u"Show the version and end.", u"Versiyanı göstər və bitir.", u"Показать версию и выйти.", u"Sürümü göster ve çık."}},
    {150, {u"%s\nSee %s.", u"%s\nBaxın: %s.", u"%s\nСм. %s.", u"%s\nBakınız: %s."}},
    {151, {u"The exam file to open (a path, or a file: URL).", u"Açılacaq imtahan faylı (yol və ya file: URL).", u"Открываемый файл экзамена (путь или URL file:).", u"Açılacak sınav dosyası (yol veya file: URL)."}},
    {152, {u"Tavelko: practise exams against the clock.", u"Tavelko: vaxta qarşı imtahan məşqi.", u"Tavelko: тренировка экзаменов на время.", u"Tavelko: süreye karşı sınav alıştırması."}},
    {153, {u"Tavelko's updater: replaces Tavelko with its newest version. It takes no arguments.", u"Tavelko yeniləyicisi: Tavelko-nu ən yeni versiyası ilə əvəz edir. Arqument qəbul etmir.", u"Программа обновления Tavelko: заменяет Tavelko новейшей версией. Аргументов не принимает.", u"Tavelko güncelleyicisi: Tavelko'yu en yeni sürümüyle değiştirir. Argüman almaz."}},
    {154, {u"Unexpected argument '%s'.", u"Gözlənilməz arqument '%s'.", u"Неожиданный аргумент '%s'.", u"Beklenmeyen argüman '%s'."}},
    {155, {u"A newer version of Tavelko (%s) exists. It comes with your system's package updates.", u"Tavelko-nun daha yeni versiyası (%s) var. O, sisteminizin paket yeniləmələri ilə gəlir.", u"Существует более новая версия Tavelko (%s). Она придёт с обновлениями пакетов вашей системы.", u"Tavelko'nun daha yeni bir sürümü (%s) var. Sisteminizin paket güncellemeleriyle gelir."}},
    {156, {u"%d files could not be downloaded (%s): %s", u"%d fayl endirilə bilmədi (%s): %s", u"Не удалось загрузить файлов: %d (%s): %s",
           u"%d dosya indirilemedi (%s): %s"}},
    {157, {u"Your practice data \"%s\" cannot be used (%s). Flags and history are not kept in this run; the exam goes on.",
           u"Məşq məlumatlarınız \"%s\" istifadə oluna bilmir (%s). Bu işləmədə bayraqlar və tarixçə saxlanılmır; imtahan davam edir.",
           u"Ваши данные занятий \"%s\" недоступны (%s). Отметки и история в этом запуске не сохраняются; экзамен продолжается.",
           u"Alıştırma verileriniz \"%s\" kullanılamıyor (%s). Bu çalıştırmada işaretler ve geçmiş tutulmuyor; sınav sürüyor."}},
    {158, {u"Your practice data \"%s\" cannot be saved (%s). Flags and history are not kept in this run; the exam goes on.",
           u"Məşq məlumatlarınız \"%s\" saxlanıla bilmir (%s). Bu işləmədə bayraqlar və tarixçə saxlanılmır; imtahan davam edir.",
           u"Ваши данные занятий \"%s\" не удаётся сохранить (%s). Отметки и история в этом запуске не сохраняются; экзамен продолжается.",
           u"Alıştırma verileriniz \"%s\" kaydedilemiyor (%s). Bu çalıştırmada işaretler ve geçmiş tutulmuyor; sınav sürüyor."}},
    {159, {u"Exported to \"%s\".", u"\"%s\" faylına ixrac edildi.", u"Экспортировано в \"%s\".", u"\"%s\" dosyasına aktarıldı."}},
    {160, {u"Narrow or widen the question tree", u"Sual ağacını daraldın və ya genişləndirin", u"Сузить или расширить дерево вопросов",
           u"Soru ağacını daraltın veya genişletin"}},
    {161, {u"Getting the question list ready on this computer (once, before the first exam)...",
           u"Sual siyahısı bu kompüterdə hazırlanır (bir dəfə, ilk imtahandan əvvəl)...",
           u"Список вопросов готовится на этом компьютере (один раз, перед первым экзаменом)...",
           u"Soru listesi bu bilgisayarda hazırlanıyor (bir kez, ilk sınavdan önce)..."}},
    {162, {u"Practise my weak topics", u"Zəif mövzularımı məşq et", u"Тренировать слабые темы", u"Zayıf konularımı çalış"}},
    {163, {u"Retake my mistakes", u"Səhvlərimi yenidən həll et", u"Пересдать мои ошибки", u"Hatalarımı yeniden çöz"}},
    {164, {u"Favoured in this exam:", u"Bu imtahanda üstünlük verilən mövzular:", u"В этом экзамене больше вопросов по темам:",
           u"Bu sınavda öne çıkarılan konular:"}},
    {165, {u"%s: %d %% right (questions: %d; days since practised: %d)", u"%s: %d %% düzgün (%d sual), son məşq %d gün əvvəl",
           u"%s: %d %% верно (вопросов: %d), последняя практика %d дн. назад", u"%s: %d %% doğru (%d soru), son çalışma %d gün önce"}},
    {166, {u"%s: not practised yet", u"%s: hələ məşq edilməyib", u"%s: ещё не практиковалась", u"%s: henüz çalışılmadı"}},
    {167, {u"%s: %d %% right (questions: %d), practised today", u"%s: %d %% düzgün (%d sual), bu gün məşq edilib",
           u"%s: %d %% верно (вопросов: %d), практика сегодня", u"%s: %d %% doğru (%d soru), bugün çalışıldı"}},
    {168, {u"Your mistakes queue is empty. A question answered wrong or left blank waits here until you answer it right twice.",
           u"Səhvlər növbəniz boşdur. Səhv cavablandırılan və ya boş buraxılan sual onu iki dəfə düzgün cavablandırana qədər burada gözləyir.",
           u"Ваша очередь ошибок пуста. Вопрос с неверным ответом или без ответа ждёт здесь, пока вы дважды не ответите на него верно.",
           u"Hata kuyruğunuz boş. Yanlış cevaplanan veya boş bırakılan bir soru, onu iki kez doğru cevaplayana kadar burada bekler."}},
    {169, {u"None of the %d questions in your mistakes queue belongs to this exam model's subjects and marked topics.",
           u"Səhvlər növbənizdəki %d sualdan heç biri bu imtahan modelinin fənlərinə və seçilmiş mövzularına aid deyil.",
           u"Ни один из %d вопросов вашей очереди ошибок не относится к предметам и отмеченным темам этой модели экзамена.",
           u"Hata kuyruğunuzdaki %d sorudan hiçbiri bu sınav modelinin derslerine ve işaretli konularına ait değil."}},
    {170, {u"Solution", u"Həll", u"Решение", u"Çözüm"}},
    {171, {u"Next full exam of \"%s\": about %.2f of %.2f points, likely from %.2f to %.2f",
           u"\"%s\" üzrə növbəti tam imtahan: təxminən %.2f / %.2f bal, ehtimal ki, %.2f ilə %.2f arasında",
           u"Следующий полный экзамен \"%s\": около %.2f из %.2f баллов, вероятно от %.2f до %.2f",
           u"\"%s\" sonraki tam sınav: yaklaşık %.2f / %.2f puan, muhtemelen %.2f ile %.2f arası"}},
    {172, {u"%s: about %.2f of %.2f, likely from %.2f to %.2f", u"%s: təxminən %.2f / %.2f, ehtimal ki, %.2f ilə %.2f arasında",
           u"%s: около %.2f из %.2f, вероятно от %.2f до %.2f", u"%s: yaklaşık %.2f / %.2f, muhtemelen %.2f ile %.2f arası"}},
    {173, {u"Next full exam of \"%s\": not enough history yet (%d of the %d answers needed in its subjects).",
           u"\"%s\" üzrə növbəti tam imtahan: hələ kifayət qədər tarixçə yoxdur (fənlərində %d cavab var, %d lazımdır).",
           u"Следующий полный экзамен \"%s\": пока мало истории (ответов по его предметам: %d, нужно %d).",
           u"\"%s\" sonraki tam sınav: henüz yeterli geçmiş yok (derslerinde %d cevap var, %d gerekli)."}},
    {174, {u"Full exam", u"Tam imtahan", u"Полный экзамен", u"Tam sınav"}},
    {175, {u"Weak-topic practice", u"Zəif mövzu məşqi", u"Тренировка слабых тем", u"Zayıf konu çalışması"}},
    {176, {u"Mistakes retake", u"Səhvlərin təkrarı", u"Пересдача ошибок", u"Hata tekrarı"}},
    {177, {u"Tavelko exam file", u"Tavelko imtahan faylı", u"Файл экзамена Tavelko", u"Tavelko sınav dosyası"}},
    {178, {u"No attempts yet: the chart fills in as you finish exams.", u"Hələ cəhd yoxdur: imtahanları bitirdikcə qrafik dolacaq.",
           u"Попыток пока нет: график заполнится, когда вы завершите экзамены.", u"Henüz deneme yok: sınavları bitirdikçe grafik dolacak."}},
    {179, {u"Help improve the questions: send my answers anonymously", u"Sualları yaxşılaşdırmağa kömək et: cavablarımı anonim göndər",
           u"Помочь улучшить вопросы: отправлять мои ответы анонимно", u"Soruların iyileşmesine yardım et: cevaplarımı anonim gönder"}},
    {180, {u"Help improve the questions?\n\nWhen you finish an exam, Tavelko can send your answers anonymously to the question bank: "
           u"each question's number, the answer you gave, whether it was blank or right, the kind of exam and this installation's "
           u"number. Never your name or a file. Questions with a wrong answer key are then found and corrected sooner.\n\n"
           u"You can change this at any time in the File menu.",
           u"Sualları yaxşılaşdırmağa kömək edəsiniz?\n\nİmtahanı bitirdikdə Tavelko cavablarınızı anonim olaraq sual bazasına "
           u"göndərə bilər: hər sualın nömrəsi, verdiyiniz cavab, boş və ya düzgün olması, imtahanın növü və bu quraşdırmanın nömrəsi. "
           u"Heç vaxt adınız və ya fayl göndərilmir. Beləliklə, cavab açarı səhv olan suallar daha tez tapılıb düzəldilir.\n\n"
           u"Bunu istənilən vaxt Fayl menyusunda dəyişə bilərsiniz.",
           u"Помочь улучшить вопросы?\n\nКогда вы завершаете экзамен, Tavelko может анонимно отправлять ваши ответы в банк вопросов: "
           u"номер каждого вопроса, данный ответ, был ли он пустым или верным, вид экзамена и номер этой установки. "
           u"Никогда не ваше имя и не файлы. Так вопросы с неверным ключом ответа находят и исправляют быстрее.\n\n"
           u"Это можно изменить в любое время в меню «Файл».",
           u"Soruların iyileşmesine yardım etmek ister misiniz?\n\nBir sınavı bitirdiğinizde Tavelko cevaplarınızı anonim olarak soru "
           u"bankasına gönderebilir: her sorunun numarası, verdiğiniz cevap, boş mu doğru mu olduğu, sınavın türü ve bu kurulumun "
           u"numarası. Asla adınız ya da bir dosya gönderilmez. Böylece cevap anahtarı yanlış olan sorular daha çabuk bulunup "
           u"düzeltilir.\n\nBunu istediğiniz zaman Dosya menüsünden değiştirebilirsiniz."}},
    {181, {u"Finish the exam (Ctrl+Enter)", u"İmtahanı bitir (Ctrl+Enter)", u"Завершить экзамен (Ctrl+Enter)", u"Sınavı bitir (Ctrl+Enter)"}},
    {182, {u"Previous question", u"Əvvəlki sual", u"Предыдущий вопрос", u"Önceki soru"}},
    {183, {u"Next question", u"Növbəti sual", u"Следующий вопрос", u"Sonraki soru"}},
    {184, {u"Show or hide the identifier", u"İdentifikatoru göstər və ya gizlət", u"Показать или скрыть идентификатор",
           u"Kimliği göster veya gizle"}},
    {185, {u"Time left: %s", u"Qalan vaxt: %s", u"Осталось времени: %s", u"Kalan süre: %s"}},
    {186, {u"%s, marked", u"%s, seçilib", u"%s, отмечено", u"%s, seçili"}},
    {187, {u"%s, not marked", u"%s, seçilməyib", u"%s, не отмечено", u"%s, seçili değil"}},
    {188, {u"Topics", u"Mövzular", u"Темы", u"Konular"}},
    {189, {u"Questions", u"Suallar", u"Вопросы", u"Sorular"}},
    {190, {u"Question %d, picture without a text", u"Sual %d, mətni olmayan şəkil", u"Вопрос %d, рисунок без текста", u"Soru %d, metni olmayan resim"}},
    {191, {u"Question %d: %s", u"Sual %d: %s", u"Вопрос %d: %s", u"Soru %d: %s"}},
    {192, {u"text recognised by machine, may contain errors", u"mətn maşınla tanınıb, səhvlər ola bilər",
           u"текст распознан автоматически, возможны ошибки", u"metin makine ile tanındı, hatalar olabilir"}},
    {193, {u"Attempts: %d, from %s to %s. Points: first %.2f, last %.2f, best %.2f",
           u"Cəhdlər: %d, %s tarixindən %s tarixinədək. Bal: ilk %.2f, son %.2f, ən yaxşı %.2f",
           u"Попыток: %d, с %s по %s. Баллы: первая %.2f, последняя %.2f, лучшая %.2f",
           u"Deneme: %d, %s ile %s arası. Puan: ilk %.2f, son %.2f, en iyi %.2f"}},
    {194, {u"One attempt, on %s: %.2f points", u"Bir cəhd, %s: %.2f bal", u"Одна попытка, %s: %.2f балла", u"Bir deneme, %s: %.2f puan"}},
};

// The updater's texts are indexed directly by row, 0 to UpdaterRowCount-1, and are never searched,
// so the row numbers have no gaps. Row 0 is the window's title, and the other rows follow in the
// order shown. An initializer list longer than UpdaterRowCount does not compile. The columns
// follow the same language order as Table.
constexpr const char16_t *UpdaterTable[UpdaterRowCount][LanguageCount] = {
    {u"Updater {Tavelko}", u"Yeniləyici {Tavelko}", u"Обновление {Tavelko}", u"Güncelleme {Tavelko}"},
    {u"Downloading...", u"Endirilir...", u"Загрузка...", u"İndiriliyor..."},
    {u"Abort", u"İmtina", u"Прервать", u"İptal et"},
    {u"You have the latest version of the program installed!", u"Proqramın ən son versiyası quraşdırılıb!",
     u"У вас установлена последняя версия программы!", u"Programın en son sürümü yüklü!"},
    {u"Close all open {Tavelko} programs to update!",
     u"Yeniləmək üçün bütün açıq {Tavelko} proqramlarını bağlayın!",
     u"Закройте все открытые программы {Tavelko} для обновления!",
     u"Güncellemek için tüm açık {Tavelko} programlarını kapatın!"},
    {u"The downloaded update is damaged or is not the published version. Your installed version is kept.",
     u"Endirilmiş yeniləmə zədəlidir və ya dərc olunmuş versiya deyil. Quraşdırılmış versiyanız saxlanılır.",
     u"Загруженное обновление повреждено или не является опубликованной версией. Установленная версия сохранена.",
     u"İndirilen güncelleme bozuk veya yayımlanan sürüm değil. Yüklü sürümünüz korunuyor."},
    {u"The downloaded update does not carry a valid signature of its publisher. Your installed version is kept.",
     u"Endirilmiş yeniləmədə naşirin etibarlı imzası yoxdur. Quraşdırılmış versiyanız saxlanılır.",
     u"Загруженное обновление не содержит действительной подписи издателя. Установленная версия сохранена.",
     u"İndirilen güncelleme yayıncısının geçerli imzasını taşımıyor. Yüklü sürümünüz korunuyor."},
    {u"Tavelko is installed in a folder you cannot change; its newer version comes with your system's package updates.",
     u"Tavelko dəyişdirə bilmədiyiniz qovluqda quraşdırılıb; onun yeni versiyası sisteminizin paket yeniləmələri ilə gəlir.",
     u"Tavelko установлен в папку, которую вы не можете изменить; новая версия придёт с обновлениями пакетов вашей системы.",
     u"Tavelko değiştiremeyeceğiniz bir klasöre kurulu; yeni sürümü sisteminizin paket güncellemeleriyle gelir."},
    {u"This build of Tavelko takes no updates: it trusts no publisher's signature. Your installed version is kept.",
     u"Tavelko-nun bu quruluşu yeniləmə qəbul etmir: heç bir naşirin imzasına etibar etmir. Quraşdırılmış versiyanız saxlanılır.",
     u"Эта сборка Tavelko не принимает обновлений: она не доверяет подписи ни одного издателя. Установленная версия сохранена.",
     u"Tavelko'nun bu derlemesi güncelleme almaz: hiçbir yayıncının imzasına güvenmez. Yüklü sürümünüz korunuyor."},
};

// Each language's name written in that language itself, whatever the interface language is.
// LanguageName(2) gives "Русский" even while the interface is in English.
constexpr const char16_t *LanguageNames[LanguageCount] = {u"English", u"Azərbaycanca", u"Русский", u"Türkçe"};

// The language Tr and TrFormat use. It is Azerbaijani until SetCurrentLanguageIndex changes it. It
// is one plain global shared by every caller in the process, and the code reads and writes it
// without any locking.
qint32 gCurrentLanguage = langAzerbaijani;

// Bounds the columns of both tables. A negative index and LanguageCount itself are both refused.
bool ValidLanguage(qint32 languageIndex)
{
    return languageIndex >= 0 && languageIndex < LanguageCount;
}

// Binary search over the sorted table. Searching for row 52 finds row 53 by lower_bound, and since
// 53 is not 52 the result is null. Searching for 999 runs off the end and is null too.
const TRow *FindRow(qint32 row)
{
    // The comparator takes the table entry first and the wanted number second, the argument order
    // lower_bound uses. It finds the first entry whose row is not less than the one wanted.
    const auto it = std::lower_bound(std::begin(Table), std::end(Table), row,
                                     [](const TRow &entry, qint32 wanted) { return entry.row < wanted; });
    // The end of the table is checked first, so a row past the last one is never dereferenced.
    return it != std::end(Table) && it->row == row ? it : nullptr;
}

} // namespace

QString LanguageName(qint32 languageIndex)
{
    // An index out of range gives an empty QString, not a name from a neighbouring slot.
    return ValidLanguage(languageIndex) ? QString::fromUtf16(LanguageNames[languageIndex]) : QString();
}

qint32 CurrentLanguageIndex()
{
    // The stored index, which is either a valid language or a fallback that was passed in. It need
    // not be valid.
    return gCurrentLanguage;
}

void SetCurrentLanguageIndex(qint32 languageIndex, qint32 fallback)
{
    // An invalid index is replaced by fallback, and fallback itself is not checked.
    // SetCurrentLanguageIndex(9, 0) selects English. SetCurrentLanguageIndex(9, 9) stores 9, after
    // which every Tr returns an empty string, because TrIn refuses that column.
    gCurrentLanguage = ValidLanguage(languageIndex) ? languageIndex : fallback;
}

// Looks up the row, then takes its column for the given language, without touching the current
// language. This lets a caller show a text in a language other than the interface's.
QString TrIn(qint32 row, qint32 languageIndex)
{
    const TRow *entry = FindRow(row);
    // An unknown row and an invalid language both give an empty QString, so the result alone
    // cannot tell them apart. RowExists answers the first question separately.
    if (!entry || !ValidLanguage(languageIndex))
        return {};
    return QString::fromUtf16(entry->text[languageIndex]);
}

QString Tr(qint32 row)
{
    // The global is read at each call. Texts fetched earlier keep their old language until they
    // are fetched again, for example by a window's Translate.
    return TrIn(row, gCurrentLanguage);
}

bool RowExists(qint32 row)
{
    // True exactly for the rows present in the table, gaps excluded. It fetches no text.
    return FindRow(row) != nullptr;
}

// Every row number in table order, which is ascending: 0 to 51, then 53, and so on. A new list is
// built at each call.
QList<qint32> TranslationRows()
{
    QList<qint32> rows;
    for (const TRow &entry : Table)
        rows.append(entry.row);
    return rows;
}

QString UpdaterTr(qint32 row, qint32 languageIndex)
{
    // Both bounds are checked, on the row and on the language. Anything outside them gives an
    // empty QString instead of reading outside the array.
    if (row < 0 || row >= UpdaterRowCount || !ValidLanguage(languageIndex))
        return {};
    return QString::fromUtf16(UpdaterTable[row][languageIndex]);
}

QString FormatText(const QString &templ, std::initializer_list<QVariant> args)
{
    QString result;
    // The extra 32 characters leave room for the arguments' text. reserve only avoids early
    // reallocations and does not limit how long the result can grow.
    result.reserve(templ.size() + 32);
    auto next = args.begin();
    // Moves through args once for each placeholder that consumes one. Past the end it gives an
    // invalid QVariant, which converts to an empty string, 0 or 0.0.
    auto take = [&]() { return next != args.end() ? *next++ : QVariant(); };
    for (qsizetype i = 0; i < templ.size(); ++i) {
        // A view of the rest of the template, so each placeholder is matched as a prefix at
        // position i without copying the template.
        const QStringView rest = QStringView(templ).mid(i);
        // A QString argument is inserted as it is, and a number in its shortest form: 2.5 gives
        // "2.5".
        if (rest.startsWith(u"%s")) {
            result += take().toString();
            // Each branch advances i by the placeholder's length minus one, and the loop's own ++i
            // takes the last step. For "%s" that makes two characters in all.
            i += 1;
        } else if (rest.startsWith(u"%d")) {
            // A string such as "12" converts to 12. Text that is not a number, and a missing
            // argument, both give 0.
            result += QString::number(take().toLongLong());
            i += 1;
        } else if (rest.startsWith(u"%.2f")) {
            // Always fixed notation with a dot, whatever the interface language: 7.456 gives
            // "7.46" and 12 gives "12.00". In the Russian or Turkish text the separator therefore
            // stays a dot, not a comma.
            result += QString::number(take().toDouble(), 'f', 2);
            // "%.2f" is four characters long: three steps here plus the loop's own one.
            i += 3;
        } else if (rest.startsWith(u"%%")) {
            result += u'%';
            i += 1;
        } else {
            // Any character that starts no known placeholder is copied. "%x" stays "%x", "%5d"
            // stays "%5d" with no argument taken, and a % at the very end stays as it is.
            result += templ.at(i);
        }
    }
    return result;
}

QString TrFormat(qint32 row, std::initializer_list<QVariant> args)
{
    // Uses the current language's text for row. An absent row gives an empty template, and so an
    // empty result whatever args hold.
    return FormatText(Tr(row), args);
}

QString ModelButtonCaption(const QString &name, const QString &duration)
{
    // Row 15 holds "%s {Duration: %s}". name fills the first %s and duration the second, so
    // ("Math", "02:00") gives "Math {Duration: 02:00}" in English.
    return TrFormat(15, {name, duration});
}

// Lists a template's placeholders in order as their text after the %: "s", "d", ".2f" and "%". A %
// followed by anything else gives "?" plus the next character, and a % at the very end gives "?"
// alone. For example, "%s: %d %% right" gives {"s", "d", "%"}. Comparing these lists across a
// row's languages shows whether each language's template takes the same arguments in the same
// order.
QStringList Placeholders(const QString &templ)
{
    QStringList found;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QStringView rest = QStringView(templ).mid(i);
        // Only a % can start a placeholder. rest is never empty here because i is below the
        // template's size, so front() always has a character to read.
        if (rest.front() != u'%')
            continue;
        bool known = false;
        // The four candidates differ in their second character, so at most one can match at any
        // position, and the order they are tried in does not change the result.
        for (const char16_t *placeholder : {u"%s", u"%d", u"%.2f", u"%%"}) {
            if (rest.startsWith(QStringView(placeholder))) {
                found.append(QStringView(placeholder).mid(1).toString());
                // Jumps past the placeholder, and the loop's ++i supplies the last step: "%.2f"
                // moves on three here and one more in the loop.
                i += QStringView(placeholder).size() - 1;
                known = true;
                break;
            }
        }
        // i is not advanced here, so in "%x" the "x" is looked at next as an ordinary character.
        // FormatText, by contrast, copies "%x" into its result unchanged.
        if (!known)
            found.append(QStringLiteral("?") + rest.mid(1, 1).toString()); // a stray "%": broken
    }
    return found;
}

// Retranslates a window whose object also implements ITranslatable. Any other QObject, and a null
// pointer, is skipped, because dynamic_cast then gives null.
void Translate(QObject *window)
{
    // A cross-cast from QObject to the interface. It succeeds only when the object's dynamic type
    // derives from both classes.
    if (auto *translatable = dynamic_cast<ITranslatable *>(window))
        translatable->Translate();
}
